// The paints of the view canvas in the real window, on the window's thread: a
// finished render stretched to the canvas, the stored-silhouette preview (mask,
// cached view, enlargement, photo) and the first paint of a view, each with the
// canvas redrawn. Beside them pixman's own bilinear filter on the same sizes, one
// thread, as the yardstick. Needs a display (tests/with_xvfb.sh) and the sample
// data and executable of the build.

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "analysis_core/core.hpp"
#include "app/app.hpp"
#include "explore/explore_page.hpp"
#include "tk/interp.hpp"
#include "view/explore_view.hpp"

namespace {

using namespace std::chrono_literals;

const std::filesystem::path base = QV_TEST_OUTPUT_DIR;

struct Window {
    std::unique_ptr<analysis_core::Core> core;
    std::unique_ptr<tk::Interp> tk;
    std::unique_ptr<app::App> app;
    std::string error;  // why there is no window

    view::ExploreView& view() { return app->explore().view(); }
    std::string canvas() { return app->explore().widgets().view; }
    std::pair<int, int> canvas_size() {
        return {tk->to_int(tk->call("winfo", "width", canvas())),
                tk->to_int(tk->call("winfo", "height", canvas()))};
    }
    bool settle() {
        if (!tk->run_until([&] { return app->result().has_value() && !app->pending(); }, 20s))
            return false;
        tk->drain();
        return true;
    }
};

// One window for all cases, shown at its default size.
Window& window() {
    static Window w = [] {
        Window out;
        if (std::getenv("DISPLAY") == nullptr) {
            out.error = "no display: run under Xvfb";
            return out;
        }
        if (!std::filesystem::exists(base / "ch12_model_work" / "model_register.json")) {
            out.error = "no sample data beside the executable";
            return out;
        }
        const std::filesystem::path prefs =
            std::filesystem::temp_directory_path() / "qv_view_paint_bench" / "preferences.json";
        std::filesystem::remove_all(prefs.parent_path());
        out.core = std::make_unique<analysis_core::Core>(base);
        out.tk = std::make_unique<tk::Interp>("quorvane", std::vector<std::string>{});
        out.app = std::make_unique<app::App>(*out.tk, *out.core, app::AppPaths{base, prefs});
        out.view().set_worker_executable(base / "quorvane");
        if (!out.settle()) {
            out.error = "no result within 20 s";
            return out;
        }
        // The window grown by what the canvas lacks of 1210 x 576.
        out.tk->call("update");
        const auto [cw, ch] = out.canvas_size();
        const int ww = out.tk->to_int(out.tk->call("winfo", "width", "."));
        const int wh = out.tk->to_int(out.tk->call("winfo", "height", "."));
        out.tk->call("wm", "geometry", ".",
                     std::to_string(ww + 1210 - cw) + "x" + std::to_string(wh + 576 - ch));
        out.tk->run_until([&] { return out.canvas_size() == std::make_pair(1210, 576); }, 5s);
        if (!out.settle()) out.error = "no result within 20 s";
        return out;
    }();
    return w;
}

bool have_window(benchmark::State& state) {
    Window& w = window();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return false;
    }
    const auto [cw, ch] = w.canvas_size();
    state.SetLabel("canvas " + std::to_string(cw) + "x" + std::to_string(ch));
    return true;
}

// A paint and the canvas redrawn, as the user waits for them.
void paint(Window& w, view::ExploreView& view) {
    view.draw_view();
    w.tk->call("update", "idletasks");
}

// A finished render of the shaded model shown again: each paint turns the
// measurements on or off, which repaints without a new render.
void paint_finished(benchmark::State& state) {
    if (!have_window(state)) return;
    Window& w = window();
    w.app->inputs().set("mode", "Shaded model");
    if (!w.settle() || !w.tk->run_until(
                           [&] {
                               return w.view().render_key() &&
                                      w.view().render_key() == w.view().render_requested();
                           },
                           20s)) {
        state.SkipWithError("no finished render within 20 s");
        return;
    }
    bool measure = w.app->inputs().flag("measure");
    for (auto _ : state) {
        measure = !measure;
        w.app->inputs().set_flag("measure", measure);
        paint(w, w.view());
    }
    w.settle();
}

// The preview while a render is awaited: each paint turns the camera between two
// azimuths; the event loop does not run, so no finished picture replaces it.
void paint_preview(benchmark::State& state) {
    if (!have_window(state)) return;
    Window& w = window();
    w.app->inputs().set("mode", "Shaded model");
    w.app->inputs().set_flag("link", false);
    if (!w.settle()) {
        state.SkipWithError("no result within 20 s");
        return;
    }
    view::ExploreView& view = w.view();
    double az = 30.0;
    for (auto _ : state) {
        az = az == 30.0 ? 50.0 : 30.0;
        auto cam = view.camera();
        cam.az = az;
        view.set_camera(cam);
        paint(w, view);
    }
    w.app->inputs().set_flag("link", true);
    w.settle();
}

// The first paint of a view: a fresh one on the window's canvas, its masks not yet
// read and its photo not yet made, showing the stored silhouette as at start.
void paint_first(benchmark::State& state) {
    if (!have_window(state)) return;
    Window& w = window();
    w.app->inputs().set("mode", "Silhouette");
    if (!w.settle()) {
        state.SkipWithError("no result within 20 s");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<view::ExploreView>(
            window::Window{w.app->inputs(), *w.app, w.app->chrome()}, w.app->explore().widgets());
        state.ResumeTiming();
        paint(w, *fresh);
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    w.app->inputs().set("mode", "Silhouette");
    w.settle();
}

// pixman's bilinear filter from sw × sh to the canvas size, x8r8g8b8, one thread.
void pixman_bilinear(benchmark::State& state, int sw, int sh) {
    if (!have_window(state)) return;
    const auto [w, h] = window().canvas_size();
    std::vector<std::uint32_t> src(std::size_t(sw) * sh), dst(std::size_t(w) * h);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint32_t(i * 2654435761u);
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh, src.data(), sw * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, dst.data(), w * 4);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(sw) / w),
                                pixman_double_to_fixed(double(sh) / h));
    pixman_image_set_transform(from, &transform);
    pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(from);
    pixman_image_unref(to);
    state.SetLabel(std::to_string(sw) + "x" + std::to_string(sh) + " to " + std::to_string(w) +
                   "x" + std::to_string(h));
}

// The render size of the default canvas (what paint_finished and paint_preview
// enlarge), and 700 × 466.
void pixman_bilinear_render(benchmark::State& state) {
    if (!have_window(state)) return;
    const int longest = std::max(window().canvas_size().first, window().canvas_size().second);
    const int rw = std::min(700, window().canvas_size().first);
    const int rh = int(window().canvas_size().second * std::min(1.0, 700.0 / longest));
    pixman_bilinear(state, rw, rh);
}
void pixman_bilinear_700x466(benchmark::State& state) {
    pixman_bilinear(state, 700, 466);
}

// Last mouse motion of a drag to the finished textured picture on the canvas: a
// press and a motion of 40 pixels sent as X events to the canvas, then the event
// loop until the picture of the new camera is painted and the canvas redrawn.
// This holds the debounce before the recalculation and the render poll's period.
void drag_to_picture(benchmark::State& state) {
    if (!have_window(state)) return;
    Window& w = window();
    w.app->inputs().set("mode", "Textured model");
    const std::string canvas = w.canvas();
    const auto finished = [&] {
        const auto& key = w.view().paint_key();
        return key && std::holds_alternative<view::FinishedPaint>(*key) &&
               std::get<view::FinishedPaint>(*key).key == w.view().render_requested() &&
               !w.app->pending();
    };
    if (!w.settle() || !w.tk->run_until(finished, 20s)) {
        state.SkipWithError("no finished render within 20 s");
        return;
    }
    int dx = 40;
    for (auto _ : state) {
        dx = -dx;
        w.tk->call("event", "generate", canvas, "<ButtonPress-1>", "-x", 600, "-y", 300);
        w.tk->call("event", "generate", canvas, "<B1-Motion>", "-x", 600 + dx, "-y", 300);
        if (!w.tk->run_until(finished, 20s)) {
            state.SkipWithError("no finished render within 20 s");
            break;
        }
        w.tk->call("update", "idletasks");
        state.PauseTiming();
        w.tk->call("event", "generate", canvas, "<ButtonRelease-1>", "-x", 600 + dx, "-y", 300);
        w.tk->drain();
        state.ResumeTiming();
    }
    w.app->inputs().set("mode", "Silhouette");
    w.app->inputs().set_flag("link", true);
    w.settle();
}

}  // namespace

BENCHMARK(paint_finished)
    ->Name("paint_finished/1210x576")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(paint_preview)
    ->Name("paint_preview/1210x576")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(paint_first)
    ->Name("paint_first/1210x576")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK(pixman_bilinear_render)
    ->Name("pixman_bilinear/render_to_1210x576")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(drag_to_picture)
    ->Name("drag_to_picture/1210x576")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);
BENCHMARK(pixman_bilinear_700x466)
    ->Name("pixman_bilinear/700x466_to_1210x576")
    ->Unit(benchmark::kMillisecond);
