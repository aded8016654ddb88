// Records the screen as a person sees it: the root window read whole in one request, again and again, each
// picture that differs from the one before written to the folder as <epoch ms>.ppm, until a file named "stop"
// appears there (or a bound passes). One request per picture matters: xwd reads each window of another
// visual on its own, which tears a picture while windows map and shows windows that are not on screen.
// Usage: screen_frames FOLDER
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A recording nobody stops ends by itself.
constexpr auto kLongestRecording = std::chrono::seconds(60);

long long epoch_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool write_ppm(const std::filesystem::path& path, XImage& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    std::vector<char> row(static_cast<std::size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(&image, x, y);
            char* rgb = row.data() + static_cast<std::size_t>(x) * 3;
            rgb[0] = static_cast<char>((pixel & image.red_mask) >> 16);
            rgb[1] = static_cast<char>((pixel & image.green_mask) >> 8);
            rgb[2] = static_cast<char>(pixel & image.blue_mask);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screen_frames FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_frames: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    std::vector<char> previous;
    const auto end = std::chrono::steady_clock::now() + kLongestRecording;
    while (!std::filesystem::exists(folder / "stop") && std::chrono::steady_clock::now() < end) {
        const long long taken = epoch_ms();
        XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) continue;
        const auto size = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
        if (previous.size() != size || std::memcmp(previous.data(), image->data, size) != 0) {
            previous.assign(image->data, image->data + size);
            if (!write_ppm(folder / (std::to_string(taken) + ".ppm"), *image)) std::fprintf(stderr, "screen_frames: cannot write\n");
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return 0;
}
