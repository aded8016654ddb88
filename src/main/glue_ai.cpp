// Glue of the AI commands: the seven asynchronous ones decode their arguments, run their worker on the
// blocking pool and answer its value; the key commands and the clipboard preview answer directly.
#include "ai/connection_test.h"
#include "ai/drafting.h"
#include "ai/image_action.h"
#include "ai/keys.h"
#include "ai/ollama.h"
#include "ai/openai.h"
#include "ai/services.h"
#include "ai/text_action.h"
#include "ai/transcription.h"
#include "main/glue.h"
#include "platform/desktop.h"

namespace tavimore::framework {

// Turns the front end's settings object into an AiSettings, which lets the commands below ask for
// `settings` as one typed argument. provider, model and translateTo go through field and must be
// there; only ollamaBaseUrl may be left out.
template <>
struct Decoder<ai::AiSettings> {
    static ai::AiSettings decode(const Json& v) {
        const ObjectReader reader(v, "AiSettings");
        ai::AiSettings settings;
        settings.provider = reader.field<std::string>("provider");
        settings.model = reader.field<std::string>("model");
        settings.translate_to = reader.field<std::string>("translateTo");
        // The default address steps in only when optional_field yields no value, so the workers
        // get a base address even from a front end that sends none.
        settings.ollama_base_url = reader.optional_field<std::string>("ollamaBaseUrl").value_or(ai::default_ollama_base_url());
        return settings;
    }
};

}  // namespace tavimore::framework

namespace tavimore::app {
namespace {

// Turns the desktop's nullable pointer into a reference. A desktop without a store ends the
// command with an ArgError here, so the callers need no null check of their own.
platform::CredentialStore& credentials_of(const Call& call) {
    auto* store = call.app().desktop().credentials;
    if (store == nullptr) throw framework::ArgError("no credential store on this desktop");
    return *store;
}

// Same contract as credentials_of: a null clipboard throws, a returned reference can be used at
// once.
platform::Clipboard& clipboard_of(const Call& call) {
    auto* clipboard = call.app().desktop().clipboard;
    if (clipboard == nullptr) throw framework::ArgError("no clipboard on this desktop");
    return *clipboard;
}

// The application handle of the workers: the desktop's store and clipboard with the registered services.
ai::AiContext ai_context(const Call& call) {
    // Both the store and the clipboard are demanded for each command that builds a context, even
    // one that only lists models. If both are absent, either message may come out, since C++
    // leaves the order of the two argument evaluations open.
    return call.state<ai::AiServices>("services").context(credentials_of(call), clipboard_of(call));
}

// The run of a call that the page named with `requestId`: while it lasts, cancel_ai_action can end its request.
std::unique_ptr<ai::RunCancellation::Run> cancellable_run(const Call& call, ai::AiContext& app) {
    // begin can refuse a run, and its error then leaves as an ArgError before any worker starts.
    // The id is optional, so a page that sends no requestId still gets a run.
    auto run = call.state<ai::AiServices>("services").cancellation->begin(call.optional_arg<std::string>("requestId"));
    if (!run) throw framework::ArgError(run.error());
    // Writes the run's flag into the caller's context. This has to happen before the worker's
    // lambda copies that context, or the worker would hold a copy that doesn't carry this run's
    // flag.
    app.cancel = (*run)->flag();
    return std::move(*run);
}

}  // namespace

// Each asynchronous command decodes its arguments first and starts the worker last, so a bad
// argument ends the call before anything reaches the pool. The worker lambdas capture by value and
// thus own their strings, settings and context instead of pointing into the call.
void add_ai_commands(CommandTable& table) {
    table.add("run_ai_action", CommandKind::Async, [](Call& call) -> Reply {
        auto app = ai_context(call);
        auto action = call.arg<std::string>("action");
        auto input = call.arg<std::string>("input");
        auto settings = call.arg<ai::AiSettings>("settings");
        auto instruction = call.optional_arg<std::string>("instruction");
        auto label = call.optional_arg<std::string>("actionLabel");
        // Kept as a named local so that the run lasts until the worker's result has been turned
        // into a reply; a discarded temporary would end it before the worker starts. The lambda
        // below doesn't name it, so [=] leaves this move-only pointer alone.
        const auto run = cancellable_run(call, app);
        return reply_of(off_the_runtime<std::string>(call, [=] { return ai::run_text_action(app, action, input, settings, instruction, label); }));
    });
    table.add("run_image_ai_action", CommandKind::Async, [](Call& call) -> Reply {
        auto app = ai_context(call);
        auto action = call.arg<std::string>("action");
        auto settings = call.arg<ai::AiSettings>("settings");
        auto instruction = call.optional_arg<std::string>("instruction");
        // Same order as in run_ai_action: the flag goes into app first, then the lambda copies
        // app.
        const auto run = cancellable_run(call, app);
        // The result is a structure rather than a string, so reply_of gets a converter that writes
        // it as JSON.
        return reply_of(off_the_runtime<ai::ImageActionResult>(call, [=] { return ai::run_image_action(app, action, settings, instruction); }),
                        [](const ai::ImageActionResult& result) { return result.to_json(); });
    });
    table.add("run_audio_transcription", CommandKind::Async, [](Call& call) -> Reply {
        // The context can be const because no run is begun here: the command reads no requestId,
        // so cancel_ai_action has no id by which to reach a transcription.
        const auto app = ai_context(call);
        auto audio = call.arg<std::string>("audioBase64");
        auto mime = call.arg<std::string>("mimeType");
        auto settings = call.arg<ai::AiSettings>("settings");
        auto language = call.optional_arg<std::string>("language");
        return reply_of(off_the_runtime<std::string>(call, [=] { return ai::transcribe_audio(app, audio, mime, settings, language); }));
    });
    table.add("test_ai_connection", CommandKind::Async, [](Call& call) -> Reply {
        const auto app = ai_context(call);
        auto settings = call.arg<ai::AiSettings>("settings");
        return reply_of(off_the_runtime<std::string>(call, [=] { return ai::test_connection(app, settings); }));
    });
    table.add("generate_action_instructions", CommandKind::Async, [](Call& call) -> Reply {
        const auto app = ai_context(call);
        auto settings = call.arg<ai::AiSettings>("settings");
        auto name = call.arg<std::string>("actionName");
        auto hint = call.arg<std::string>("actionHint");
        return reply_of(off_the_runtime<std::string>(call, [=] { return ai::draft_action_instructions(app, settings, name, hint); }));
    });
    table.add("list_openai_models", CommandKind::Async, [](Call& call) -> Reply {
        const auto app = ai_context(call);
        return reply_of(off_the_runtime<std::vector<std::string>>(call, [=] { return ai::fetch_openai_models(app); }));
    });
    table.add("list_ollama_models", CommandKind::Async, [](Call& call) -> Reply {
        const auto app = ai_context(call);
        // The address comes as a plain required argument, not through AiSettings, so the decoder's
        // default doesn't apply and the caller has to send the one it wants listed.
        auto base = call.arg<std::string>("baseUrl");
        return reply_of(off_the_runtime<std::vector<std::string>>(call, [=] { return ai::fetch_ollama_models(app, base); }));
    });

    // Ends the provider request of the action run that the page named; a cancel that overtakes its run still counts.
    table.add("cancel_ai_action", CommandKind::Sync, [](Call& call) -> Reply {
        auto id = call.arg<std::string>("requestId");
        // Uses the same cancellation object on which cancellable_run began the run, which is how
        // the id sent here finds the flag held by the worker's context.
        return reply_of(call.state<ai::AiServices>("services").cancellation->cancel(id));
    });

    table.add("set_api_key", CommandKind::Sync, [](Call& call) -> Reply {
        auto provider = call.arg<std::string>("provider");
        auto key = call.arg<std::string>("key");
        // Asks for the credential store alone, so the key commands also work on a desktop that has
        // no clipboard.
        return reply_of(ai::set_api_key(credentials_of(call), provider, key));
    });
    table.add("has_api_key", CommandKind::Sync, [](Call& call) -> Reply {
        auto provider = call.arg<std::string>("provider");
        // A plain true or false for the provider. With no credential store the call fails with an
        // ArgError instead of answering false.
        return Json(ai::has_api_key(credentials_of(call), provider));
    });
    table.add("delete_api_key", CommandKind::Sync, [](Call& call) -> Reply {
        auto provider = call.arg<std::string>("provider");
        return reply_of(ai::delete_api_key(credentials_of(call), provider));
    });
    table.add("clipboard_image_preview", CommandKind::Sync, [](Call& call) -> Reply {
        const auto preview = ai::clipboard_image_preview(clipboard_of(call));
        // No preview is a normal answer, sent as null, which the page can tell apart from the
        // error given when the desktop has no clipboard.
        return preview ? preview->to_json() : Json(nullptr);
    });
}

}  // namespace tavimore::app
