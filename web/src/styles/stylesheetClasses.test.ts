// Every class a view uses has a rule in the stylesheet, and every rule's class is used by some view.
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { bodyClassFor, type WindowKind } from "../shell/windowKind";
import { classesInSource, classesInStylesheet, compareClasses, type ClassUse } from "./classUsage";

const sources = import.meta.glob<string>(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}", "!../test/**"], {
  query: "?raw",
  import: "default",
  eager: true,
});
// Read from disk: the test runner hands stylesheets to a test as empty modules.
const stylesDir = dirname(fileURLToPath(import.meta.url));
const stylesheets = readdirSync(stylesDir)
  .filter((name) => name.endsWith(".css"))
  .map((name) => readFileSync(join(stylesDir, name), "utf8"));

// Classes that only mark an element for a script and need no look of their own.
const hooksOnly = new Map([
  ["tt-wrap", "tells the tooltip layer to let a long tip wrap; the look is tipPill.wrap"],
  ["shortcutInput", "lets the main window's keys ignore a press meant for the shortcut recorder"],
]);

function usedClasses(): ClassUse[] {
  const used = Object.entries(sources).flatMap(([path, text]) => classesInSource(text, path));
  const kinds: WindowKind[] = ["main", "overlay", "capture", "image-palette", "voice"];
  for (const kind of kinds) {
    const name = bodyClassFor(kind);
    if (name) used.push({ name, prefix: false });
  }
  return used;
}

function styledClasses(): Set<string> {
  const styled = new Set<string>();
  for (const css of stylesheets) for (const name of classesInStylesheet(css)) styled.add(name);
  return styled;
}

describe("stylesheet classes", () => {
  it("finds classes through conditions, templates, constants and classList, and none in comparisons", () => {
    const source = `
      const tone = "resultTone";
      export const A = (p) => (
        <div className={p.on ? "switch on" : "switch"}>
          <span className={\`fi fi-\${p.code}\`} />
          <i className={p.kind === "managed" ? "card selected" : undefined} />
          <b className={tone} />
          <Child className="childHook" />
        </div>
      );
      document.body.classList.add("page-body");`;
    expect(classesInSource(source)).toEqual([
      { name: "switch", prefix: false },
      { name: "on", prefix: false },
      { name: "switch", prefix: false },
      { name: "fi", prefix: false },
      { name: "fi-", prefix: true },
      { name: "card", prefix: false },
      { name: "selected", prefix: false },
      { name: "resultTone", prefix: false },
      { name: "childHook", prefix: false },
      { name: "page-body", prefix: false },
    ]);
  });

  it("reads class names from selectors only, inside media blocks too", () => {
    const css = `
      /* .commented {} */
      .a, .b:hover > .c::after { content: ".notAClass"; width: .5em; }
      @media (max-width: 820px) { [data-density="icon"] .d { margin: 0.5px; } }
      body.e-body #root { color: red; }`;
    expect([...classesInStylesheet(css)].sort()).toEqual(["a", "b", "c", "d", "e-body"]);
  });

  it("reports a class without a rule and a rule without a class", () => {
    const used = [
      { name: "styled", prefix: false },
      { name: "bare", prefix: false },
      { name: "hook", prefix: false },
      { name: "fi-", prefix: true },
    ];
    const report = compareClasses(used, new Set(["styled", "fi-de", "orphan"]), new Set(["hook"]));
    expect(report).toEqual({ unstyled: ["bare"], unused: ["orphan"] });
  });

  it("every class the views use has a rule, and every rule is used", () => {
    const used = usedClasses();
    const report = compareClasses(used, styledClasses(), new Set(hooksOnly.keys()));
    expect(report).toEqual({ unstyled: [], unused: [] });
  });

  it("each allowed hook is still used by a view", () => {
    const names = new Set(usedClasses().map((u) => u.name));
    expect([...hooksOnly.keys()].filter((name) => !names.has(name))).toEqual([]);
  });
});
