// Which class names the views give their elements, and which the stylesheet styles. Used by the
// stylesheet check, so that a class without a rule (or a rule without a class) cannot slip in.
import ts from "typescript";

/** A class a view uses: a whole name, or the fixed start of a name built at run time (`fi-${code}`). */
export interface ClassUse {
  name: string;
  prefix: boolean;
}

const words = (text: string) => text.split(/\s+/).filter(Boolean);

/** The class names an expression can give, following literals through conditions and local constants. */
function classValues(node: ts.Expression, constants: Map<string, ts.Expression>, out: ClassUse[]) {
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) {
    for (const name of words(node.text)) out.push({ name, prefix: false });
  } else if (ts.isTemplateExpression(node)) {
    const parts = [node.head.text, ...node.templateSpans.map((span) => span.literal.text)];
    parts.forEach((text, index) => {
      const split = words(text);
      // A word that runs into a substitution is only the start of a name.
      const open = index < parts.length - 1 && text !== "" && !/\s$/.test(text);
      split.forEach((name, i) => out.push({ name, prefix: open && i === split.length - 1 }));
    });
  } else if (ts.isConditionalExpression(node)) {
    classValues(node.whenTrue, constants, out);
    classValues(node.whenFalse, constants, out);
  } else if (ts.isParenthesizedExpression(node)) {
    classValues(node.expression, constants, out);
  } else if (ts.isBinaryExpression(node)) {
    const op = node.operatorToken.kind;
    if (op === ts.SyntaxKind.BarBarToken || op === ts.SyntaxKind.QuestionQuestionToken) classValues(node.left, constants, out);
    if (op !== ts.SyntaxKind.EqualsEqualsEqualsToken && op !== ts.SyntaxKind.ExclamationEqualsEqualsToken) {
      classValues(node.right, constants, out);
    }
  } else if (ts.isIdentifier(node)) {
    const value = constants.get(node.text);
    if (value) classValues(value, constants, out);
  }
}

/**
 * The class names one source file gives elements: `className` attributes (on elements and on components,
 * which pass them on) and `classList` calls.
 */
export function classesInSource(source: string, fileName = "view.tsx"): ClassUse[] {
  const file = ts.createSourceFile(fileName, source, ts.ScriptTarget.Latest, true, ts.ScriptKind.TSX);
  const constants = new Map<string, ts.Expression>();
  const found: ClassUse[] = [];
  const visit = (node: ts.Node) => {
    if (ts.isVariableDeclaration(node) && ts.isIdentifier(node.name) && node.initializer) {
      constants.set(node.name.text, node.initializer);
    }
    ts.forEachChild(node, visit);
  };
  const collect = (node: ts.Node) => {
    if (ts.isJsxAttribute(node) && node.name.getText(file) === "className" && node.initializer) {
      const init = node.initializer;
      if (ts.isStringLiteral(init)) classValues(init, constants, found);
      else if (ts.isJsxExpression(init) && init.expression) classValues(init.expression, constants, found);
    }
    if (
      ts.isCallExpression(node) &&
      ts.isPropertyAccessExpression(node.expression) &&
      ts.isPropertyAccessExpression(node.expression.expression) &&
      node.expression.expression.name.text === "classList"
    ) {
      for (const arg of node.arguments) classValues(arg, constants, found);
    }
    ts.forEachChild(node, collect);
  };
  visit(file);
  collect(file);
  return found;
}

/** Every class name that appears in a selector of a stylesheet (never in a declaration's value). */
export function classesInStylesheet(css: string): Set<string> {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, "").replace(/"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'/g, '""');
  const names = new Set<string>();
  const chunks = text.split("{");
  for (const chunk of chunks.slice(0, -1)) {
    const prelude = chunk.slice(Math.max(chunk.lastIndexOf("}"), chunk.lastIndexOf(";")) + 1);
    if (prelude.trim().startsWith("@")) continue;
    for (const match of prelude.matchAll(/\.(-?[_a-zA-Z][\w-]*)/g)) names.add(match[1]);
  }
  return names;
}

export interface ClassReport {
  /** Used by a view, styled by no rule and not on the allow-list. */
  unstyled: string[];
  /** Styled, and used by no view. */
  unused: string[];
}

/** Compares what the views use with what the stylesheet styles. */
export function compareClasses(used: ClassUse[], styled: Set<string>, hooksOnly: ReadonlySet<string>): ClassReport {
  const whole = new Set(used.filter((u) => !u.prefix).map((u) => u.name));
  const prefixes = used.filter((u) => u.prefix).map((u) => u.name);
  const styledByPrefix = (prefix: string) => [...styled].some((name) => name.startsWith(prefix));
  const unstyled = [...whole].filter((name) => !styled.has(name) && !hooksOnly.has(name));
  unstyled.push(...prefixes.filter((p) => !styledByPrefix(p) && !hooksOnly.has(p)).map((p) => `${p}*`));
  const unused = [...styled].filter((name) => !whole.has(name) && !prefixes.some((p) => name.startsWith(p)));
  return { unstyled: [...new Set(unstyled)].sort(), unused: unused.sort() };
}
