// A build tool: rasterises the app's SVG icon at one pixel size into a PNG with its transparency kept,
// through the same SVG rasteriser the app draws its artwork with, so the desktop icon matches the app.
//
// usage: pulvano-raster-icon ICON.svg SIZE OUT.png
#include <SDL.h>
#include <SDL_image.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RwDeleter {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};

int Fail(const std::string& why) {
    std::fprintf(stderr, "pulvano-raster-icon: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: pulvano-raster-icon ICON.svg SIZE OUT.png");
    const std::string size(argv[2]);
    int px = 0;
    auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), px);
    if (ec != std::errc() || end != size.data() + size.size() || px < 1 || px > 4096)
        return Fail("SIZE must be a number of pixels from 1 to 4096");

    std::unique_ptr<SDL_RWops, RwDeleter> rw(SDL_RWFromFile(argv[1], "rb"));
    if (!rw) return Fail(std::string(argv[1]) + ": " + SDL_GetError());
    std::unique_ptr<SDL_Surface, SurfaceDeleter> raster(IMG_LoadSizedSVG_RW(rw.get(), px, px));
    if (!raster) return Fail(std::string(argv[1]) + ": " + IMG_GetError());
    if (raster->w != px || raster->h != px)
        return Fail(std::string(argv[1]) + ": the icon is not square (drawn " + std::to_string(raster->w) +
                    "x" + std::to_string(raster->h) + ")");
    if (IMG_SavePNG(raster.get(), argv[3]) != 0) return Fail(std::string(argv[3]) + ": " + IMG_GetError());
    return 0;
}
