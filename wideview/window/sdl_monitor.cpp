/*
 * Shows frames in an SDL window and turns the window's events into scan codes. Open picks the
 * video driver and builds a hidden window with a renderer; the first drawable frame then creates
 * the texture, sizes the window and reveals it. That texture holds the last picture, and showing,
 * redrawing and capturing share it through Draw. Events are polled in TakeScanCodes, so redraws
 * after an uncovering or resize wait for its next call.
 */
#include "wideview/window/sdl_monitor.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "wideview/window/sdl_scan_codes.h"

namespace wideview {
namespace {

constexpr const char* kTitle = "WIDEVIEW";
constexpr int kFirstWidth = 640;
constexpr int kFirstHeight = 400;
// The window may take this share of the desktop when it picks its scale.
constexpr int kDesktopShareTenths = 9;
constexpr std::uint8_t kEscMake = 0x01;

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

// SDL tries the listed drivers from left to right. An empty variable counts as unset: display ":0"
// with an empty wayland_display gives "x11,KMSDRM".
std::string ChooseVideoDrivers(const char* sdl_videodriver, const char* display, const char* wayland_display) {
  if (IsSet(sdl_videodriver)) return sdl_videodriver;
  std::string drivers;
  if (IsSet(display)) drivers += "x11,";
  if (IsSet(wayland_display)) drivers += "wayland,";
  return drivers + "KMSDRM";
}

struct SdlMonitor::Window {
  WindowOptions options;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_width = 0;
  int texture_height = 0;
  bool shown = false;

  // Destroying the renderer also frees its textures, so the texture has to go first, and the
  // window outlives the renderer that draws on it.
  ~Window() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  // The scale the window opens with for a frame of width × height.
  int Scale(int width, int height) const {
    if (options.scale > 0) return options.scale;
    SDL_Rect usable{};
    // A negative display index means SDL could not tell, and display 0 is used instead.
    if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &usable) != 0) return 1;
    // Integer division rounds down to whole steps: for 640×400 on a usable 1920×1040, 1728 / 640
    // and 936 / 400 both give 2. A desktop too small for one step still gets 1.
    const int across = usable.w * kDesktopShareTenths / 10 / width;
    const int down = usable.h * kDesktopShareTenths / 10 / height;
    return std::max(1, std::min(across, down));
  }

  bool FitTexture(int width, int height) {
    // After a failed creation the stored size may be stale, so the texture pointer is tested as
    // well.
    if (texture && width == texture_width && height == texture_height) return true;
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) return false;
    // Frame pixels have a zero top byte, which this format reads as alpha; with blending off it
    // has no effect on the picture.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    texture_width = width;
    texture_height = height;
    SDL_RenderSetLogicalSize(renderer, width, height);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    // Only the first texture sizes and centres the window. A later change of frame size, such as
    // 640 to 720 dots, leaves the window as the user has it.
    if (!shown) {
      const int scale = Scale(width, height);
      SDL_SetWindowSize(window, width * scale, height * scale);
      SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      SDL_ShowWindow(window);
      shown = true;
    }
    return true;
  }

  // The back buffer's contents are not kept after a present, so every pass clears and copies the
  // whole texture. The black fills the borders around the scaled picture.
  void Draw() {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (texture) SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  }
};

std::unique_ptr<SdlMonitor> SdlMonitor::Open(const WindowOptions& options, std::string& error) {
  const std::string drivers =
      ChooseVideoDrivers(std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  auto window = std::make_unique<Window>();
  window->options = options;
  window->window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFirstWidth, kFirstHeight,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  // Nobody sees an offscreen window: the software renderer on a plain window
  // surface serves it without loading any graphics library.
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const bool offscreen = driver == "offscreen" || driver == "dummy";
  // The hint has to be set before the software renderer below asks for the window surface.
  if (offscreen) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (window->window && !offscreen) window->renderer = SDL_CreateRenderer(window->window, -1, 0);
  if (window->window && !window->renderer) {
    window->renderer = SDL_CreateRenderer(window->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!window->renderer) {
    // The text is copied before the return, as destroying the window calls SDL again.
    error = SDL_GetError();
    return nullptr;
  }
  return std::unique_ptr<SdlMonitor>(new SdlMonitor(std::move(window)));
}

SdlMonitor::SdlMonitor(std::unique_ptr<Window> window) : window_(std::move(window)) {}

// Defined here because the unique_ptr needs the complete Window type to delete it.
SdlMonitor::~SdlMonitor() = default;

void SdlMonitor::ShowFrame(const FrameBuffer& frame, bool changed) {
  // Without a texture even an unchanged frame goes on, so there is a picture to keep.
  if (!changed && window_->texture) return;
  if (frame.width <= 0 || frame.height <= 0 || !window_->FitTexture(frame.width, frame.height)) return;
  SDL_UpdateTexture(window_->texture, nullptr, frame.pixels.data(), frame.width * 4);
  window_->Draw();
  SDL_RenderPresent(window_->renderer);
}

void SdlMonitor::TakeScanCodes(std::vector<std::uint8_t>& codes) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        AppendScanCodes(event.key, codes);
        break;
      case SDL_QUIT:
        codes.push_back(kEscMake);
        break;
      case SDL_WINDOWEVENT:
        // The window shows the last frame again where the desktop lost it.
        if (window_->texture &&
            (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
             event.window.event == SDL_WINDOWEVENT_RESTORED)) {
          window_->Draw();
          SDL_RenderPresent(window_->renderer);
        }
        break;
      default:
        break;
    }
  }
}

FrameBuffer SdlMonitor::Capture() {
  FrameBuffer shot;
  if (SDL_GetRendererOutputSize(window_->renderer, &shot.width, &shot.height) != 0) return {};
  shot.pixels.assign(static_cast<std::size_t>(shot.width) * shot.height, 0);
  window_->Draw();  // reading back before the next present works on every renderer
  if (SDL_RenderReadPixels(window_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.pixels.data(), shot.width * 4) !=
      0) {
    return {};
  }
  // Clears the alpha byte so the pixels compare equal to 0x00RRGGBB values.
  for (std::uint32_t& p : shot.pixels) p &= 0xFFFFFF;
  return shot;
}

}  // namespace wideview
