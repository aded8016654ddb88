// Glue of the voice recorder and voice pill commands. The recorder is managed state handed over as `rec`,
// the pill's size as `size`.
#include "main/glue.h"
#include "voice/pill.h"
#include "voice/recorder.h"

namespace tavimore::app {

namespace {

voice::VoiceRecorderState& recorder(const Call& call) { return call.state<voice::VoiceRecorderState>("rec"); }

}  // namespace

void add_voice_commands(CommandTable& table) {
    table.add("voice_start_recording", CommandKind::Sync, [](Call& call) -> Reply {
        auto& rec = recorder(call);
        return reply_of(voice::start_recording(rec, call.app().desktop().audio));
    });
    table.add("voice_pause_recording", CommandKind::Sync, [](Call& call) -> Reply {
        voice::set_recording_paused(recorder(call), true);
        return null_reply();
    });
    table.add("voice_resume_recording", CommandKind::Sync, [](Call& call) -> Reply {
        voice::set_recording_paused(recorder(call), false);
        return null_reply();
    });
    table.add("voice_cancel_recording", CommandKind::Sync, [](Call& call) -> Reply {
        voice::cancel_recording(recorder(call));
        return null_reply();
    });
    table.add("voice_stop_recording", CommandKind::Sync, [](Call& call) -> Reply {
        return reply_of(voice::stop_recording(recorder(call)), voice::recording_json);
    });
    table.add("voice_recording_active", CommandKind::Sync,
              [](Call& call) -> Reply { return Json(voice::recording_active(recorder(call))); });
    table.add("open_voice_pill", CommandKind::Sync, [](Call& call) -> Reply {
        // The view may say whether to centre; the pill is centred on every summon either way.
        (void)call.optional_arg<bool>("center");
        voice::open_voice_pill(call.app());
        return null_reply();
    });
    table.add("voice_set_size", CommandKind::Sync, [](Call& call) -> Reply {
        auto& size = call.state<voice::VoicePillState>("size");
        const auto width = call.arg<double>("width");
        const auto height = call.arg<double>("height");
        voice::voice_set_size(call.app(), size, width, height);
        return null_reply();
    });
}

}  // namespace tavimore::app
