#pragma once
// Audio input from the default microphone.
namespace tavimore::platform {

// A running input stream; dropping it ends the recording.
class AudioInputStream {
public:
    virtual ~AudioInputStream() = default;
};

}  // namespace tavimore::platform
