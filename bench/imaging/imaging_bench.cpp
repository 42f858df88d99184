// Costs of the image operations on the window's paths: a chart's PNG encoding,
// a mask's decoding and reduction, a texture's resampling, and a whole mask load.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis_core/core.hpp"
#include "imaging/image.hpp"
#include "view/cached_view.hpp"
#include "view/mask.hpp"

namespace {

// A soft-edged ellipse on black, like a stored silhouette.
imaging::Image ellipse_mask(int w, int h) {
    imaging::Image mask(w, h, 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / (w * 0.4), dy = (y - h / 2.0) / (h * 0.35);
            const double r = std::sqrt(dx * dx + dy * dy);
            mask.row(y)[x] = r < 1.0 ? 255 : r < 1.01 ? 128 : 0;
        }
    }
    return mask;
}

imaging::Image chart_like(int w, int h) {
    imaging::Image image(w, h, 3, 245);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if ((x * 7 + y * 3) % 97 < 3) image.row(y)[x * 3 + 1] = 60;
        }
    }
    return image;
}

// A stored-looking mask file in a scratch work folder, removed afterwards.
struct ScratchMask {
    std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("qv-imaging-bench-" + std::to_string(::getpid()));
    std::filesystem::path file = work / "projections" / "mask.png";

    ScratchMask() {
        std::filesystem::create_directories(file.parent_path());
        imaging::write_file_atomic(file, imaging::encode_png(ellipse_mask(1400, 900), 6));
    }
    ~ScratchMask() { std::filesystem::remove_all(work); }
};

void encode_chart_png(benchmark::State& state) {
    const imaging::Image chart = chart_like(1280, 880);
    for (auto _ : state) benchmark::DoNotOptimize(imaging::encode_png(chart, 2));
}
BENCHMARK(encode_chart_png)->Unit(benchmark::kMillisecond);

void decode_mask_png(benchmark::State& state) {
    const ScratchMask mask;
    for (auto _ : state) benchmark::DoNotOptimize(imaging::read_image(mask.file));
}
BENCHMARK(decode_mask_png)->Unit(benchmark::kMillisecond);

void reduce_mask_bilinear(benchmark::State& state) {
    const imaging::Image mask = ellipse_mask(1120, 630);
    for (auto _ : state) benchmark::DoNotOptimize(imaging::thumbnail(mask, 512, 512));
}
BENCHMARK(reduce_mask_bilinear)->Unit(benchmark::kMillisecond);

void enlarge_mask_for_view(benchmark::State& state) {
    const imaging::Image mask = ellipse_mask(512, 288);
    for (auto _ : state)
        benchmark::DoNotOptimize(imaging::resize(mask, 640, 360, imaging::Filter::Bilinear));
}
BENCHMARK(enlarge_mask_for_view)->Unit(benchmark::kMillisecond);

// A finished render of the default canvas (700 × 333) enlarged to it, as RGB
// pixels and as the words the view's picture takes.
imaging::Image render_like() {
    imaging::Image image(700, 333, 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return image;
}
void enlarge_render_rgb(benchmark::State& state) {
    const imaging::Image render = render_like();
    for (auto _ : state)
        benchmark::DoNotOptimize(imaging::resize(render, 1210, 576, imaging::Filter::Bilinear));
}
BENCHMARK(enlarge_render_rgb)->Name("enlarge_render/rgb/700x333_to_1210x576")->Unit(benchmark::kMillisecond);
void enlarge_render_words(benchmark::State& state) {
    const imaging::Image render = render_like();
    std::vector<std::uint32_t> words(std::size_t{1210} * 576);
    for (auto _ : state) {
        imaging::resize_xrgb(render, 1210, 576, words.data(), 1210);
        benchmark::DoNotOptimize(words.data());
    }
}
BENCHMARK(enlarge_render_words)->Name("enlarge_render/words/700x333_to_1210x576")->Unit(benchmark::kMillisecond);

void texture_alpha_lanczos(benchmark::State& state) {
    const imaging::Image alpha = ellipse_mask(512, 512);
    for (auto _ : state)
        benchmark::DoNotOptimize(imaging::resize(alpha, 1024, 1024, imaging::Filter::Lanczos3));
}
BENCHMARK(texture_alpha_lanczos)->Unit(benchmark::kMillisecond);

// Reading, greying, cropping and reducing one mask, as a memo miss does.
void load_mask_uncached(benchmark::State& state) {
    const ScratchMask mask;
    for (auto _ : state) benchmark::DoNotOptimize(view::load_mask(mask.file));
}
BENCHMARK(load_mask_uncached)->Unit(benchmark::kMillisecond);

void load_mask_memo_hit(benchmark::State& state) {
    const ScratchMask mask;
    view::MaskCache masks(mask.work);
    masks.compare_mask("mask.png");
    for (auto _ : state) benchmark::DoNotOptimize(masks.compare_mask("mask.png"));
}
BENCHMARK(load_mask_memo_hit);

// The sample data set beside the built executable, when it has been generated.
const analysis_core::Core* sample_core(benchmark::State& state) {
    static const std::filesystem::path base = QV_TEST_OUTPUT_DIR;
    static const auto core =
        std::filesystem::exists(base / "ch12_model_work" / "model_register.json")
            ? std::make_unique<analysis_core::Core>(base)
            : nullptr;
    if (!core) state.SkipWithError("no sample data set: build the target sample_data_set");
    return core.get();
}

// Every stored axis of one sample model into an empty memo: the first look round a model.
void load_sample_model_masks(benchmark::State& state) {
    const analysis_core::Core* core = sample_core(state);
    if (!core) return;
    const std::string code = core->models().front().code;
    for (auto _ : state) {
        view::MaskCache masks(core->work());
        for (int angle = 0; angle < 180; angle += 5) {
            benchmark::DoNotOptimize(
                masks.compare_mask(core->preview(code, angle).record["png"].get<std::string>()));
        }
    }
}
BENCHMARK(load_sample_model_masks)->Unit(benchmark::kMillisecond);

// The preview of a camera drag step: the memo already holds the mask.
void cached_view_700x466(benchmark::State& state) {
    const analysis_core::Core* core = sample_core(state);
    if (!core) return;
    view::MaskCache masks(core->work());
    render_async::RenderKey key;
    key.code = core->models().front().code;
    key.mode = "Silhouette";
    key.size = {700, 466};
    key.az = 200.0;
    view::cached_view(*core, masks, key, "#18232c");
    for (auto _ : state) benchmark::DoNotOptimize(view::cached_view(*core, masks, key, "#18232c"));
}
BENCHMARK(cached_view_700x466)->Unit(benchmark::kMillisecond);

}  // namespace
