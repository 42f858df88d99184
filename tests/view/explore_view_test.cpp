// The view canvas and its render requests in the real window with the real worker.
#include <signal.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "view/cached_view.hpp"
#include "view/render_async/render_key.hpp"
#include "view/view_fixture.hpp"
#include "view/view_rules.hpp"

namespace view_test {
namespace {

TEST_F(ViewTest, SilhouetteShortcutShowsAtOnceWithoutAWorker) {
    ASSERT_NE(view->viewer(), nullptr);
    EXPECT_FALSE(view->viewer()->worker_pid());
    EXPECT_EQ(view->requests(), 0);
    EXPECT_EQ(view->render_key(), view->render_requested());
    EXPECT_EQ(camera_text(),
              "Camera: 90° azimuth / 0° elevation · drag to rotate, scroll to zoom · silhouette at "
              "90° (nearest 5°)");
    EXPECT_NE(picture_item(), "");
    const auto [rw, rh] = view::render_size(canvas_width(), canvas_height());
    EXPECT_EQ(view->render_key()->size, std::make_pair(rw, rh));

    window->explore().view().camera(90, 0);  // a preset turns "Follow wind" off
    settle();
    EXPECT_EQ(camera_text(),
              "Camera: 90° azimuth / 0° elevation · drag to rotate, scroll to zoom · silhouette at "
              "90° (nearest 5°) · inspection view; calculations still use wind direction");
    EXPECT_FALSE(view->viewer()->worker_pid());
}

TEST_F(ViewTest, ShadedModelIsRenderedOnceAndPaintedStretchedToTheCanvas) {
    window->inputs().set("mode", "Shaded model");
    settle();
    EXPECT_EQ(view->requests(), 1);
    EXPECT_EQ(camera_text(), PREPARING);
    EXPECT_EQ(texts(widgets().view), std::vector<std::string>{"Silhouette preview"});
    EXPECT_TRUE(view->polling());
    wait_rendered();
    EXPECT_EQ(view->requests(), 1);
    EXPECT_TRUE(view->viewer()->worker_pid());
    EXPECT_EQ(camera_text(), "Camera: 90° azimuth / 0° elevation · drag to rotate, scroll to zoom");
    const std::string photo = tk->text(widgets().view, "itemcget", picture_item(), "-image");
    EXPECT_EQ(tk->to_int(tk->call("image", "width", photo)), canvas_width());
    EXPECT_EQ(tk->to_int(tk->call("image", "height", photo)), canvas_height());
    EXPECT_FALSE(view->polling());

    // An input that changes nothing the canvas shows repaints nothing.
    const int painted = view->paints();
    const std::string item = picture_item();
    window->inputs().set("rho", "1.3");
    settle();

    EXPECT_EQ(view->paints(), painted);
    // Measurements (on at start) and units repaint without a new render, into the
    // same picture item, with nothing left over from before.
    ASSERT_TRUE(window->inputs().flag("measure"));
    EXPECT_EQ(items(widgets().view).size(), 7u);
    window->inputs().set_flag("measure", false);
    settle();
    EXPECT_EQ(view->paints(), painted + 1);
    EXPECT_EQ(items(widgets().view).size(), 1u);
    window->inputs().set("units", "US customary");
    settle();
    EXPECT_EQ(view->paints(), painted + 2);
    window->inputs().set_flag("measure", true);
    settle();
    EXPECT_EQ(items(widgets().view).size(), 7u);
    EXPECT_EQ(items(widgets().view).front().id, item);
    EXPECT_EQ(picture_item(), item);
    EXPECT_EQ(view->requests(), 1);
}

TEST_F(ViewTest, ElevationDecidesBetweenShortcutAndRender) {
    window->explore().view().camera(90, 0.005);
    settle();
    EXPECT_EQ(view->requests(), 0);
    EXPECT_FALSE(view->viewer()->worker_pid());
    EXPECT_NE(camera_text().find("(nearest 5°)"), std::string::npos);

    const std::pair<double, const char*> tilted[] = {
        {0.01, "Silhouette preview"}, {0.02, "Preview only · horizontal silhouette"}};
    int requests = 0;
    for (const auto& [el, caption] : tilted) {
        window->explore().view().camera(90, el);
        settle();
        EXPECT_EQ(view->requests(), ++requests) << el;
        EXPECT_EQ(camera_text(), PREPARING) << el;
        EXPECT_EQ(texts(widgets().view), std::vector<std::string>{caption}) << el;
    }
    wait_rendered();
    EXPECT_EQ(camera_text(),
              "Camera: 90° azimuth / 0° elevation · drag to rotate, scroll to zoom · inspection "
              "view; calculations still use wind direction");
}

TEST_F(ViewTest, GroundGridInSilhouetteModeIsRendered) {
    window->inputs().set_flag("grid", true);
    settle();
    EXPECT_EQ(view->requests(), 1);
    wait_rendered();
    EXPECT_TRUE(view->render_key()->grid);
}

TEST_F(ViewTest, CalmAirFacesTheNoseAndHasNoProjectedArea) {
    window->inputs().set("wind", "0");
    window->inputs().set_flag("measure", true);
    settle();
    EXPECT_EQ(view->camera().az, 0.0);
    const auto shown = texts(widgets().view);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].substr(shown[0].rfind('\n') + 1), "Wind projected area: —");
    EXPECT_NE(shown[0].find(" m   Width "), std::string::npos);
    EXPECT_EQ(camera_text().rfind("Camera: 0° azimuth", 0), 0u);
}

TEST_F(ViewTest, MeasurementsInFeetWithAOneFootBar) {
    window->inputs().set("units", "US customary");
    window->inputs().set_flag("measure", true);
    settle();
    const auto shown = texts(widgets().view);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("Length ", 0), 0u);
    EXPECT_NE(shown[0].find(" ft   Width "), std::string::npos);
    EXPECT_NE(shown[0].find(" ft²"), std::string::npos);
    EXPECT_EQ(shown[1], "1 ft");
}

TEST_F(ViewTest, ScaleBarIsHalvedWhenTooLongForTheCanvas) {
    // A narrow, tall window with fixed framing at the largest zoom: one metre is
    // zoom × height / 5 canvas pixels, more than 0.7 of the width.
    tk->call("wm", "geometry", ".", "1000x990");
    wait_for([this] { return canvas_width() < 700; }, "the narrow window");
    window->inputs().set("framing", "Fixed scale");
    window->inputs().set_flag("measure", true);
    for (int step = 0; step < 15; ++step) window->explore().view().wheel(120);
    settle();
    const int w = canvas_width(), h = canvas_height();
    const double metre = 5.0 * h / 5.0;
    ASSERT_GT(metre, 0.7 * w);
    const auto shown = items(widgets().view);
    ASSERT_EQ(shown.size(), 7u);  // picture, backdrop, text, bar, two ticks, label
    EXPECT_EQ(shown[6].text, "0.5 m");
    ASSERT_EQ(shown[3].coords.size(), 4u);
    EXPECT_NEAR(shown[3].coords[2] - shown[3].coords[0], metre / 2, 1e-6);
    EXPECT_EQ(shown[3].coords[1], h - 24);
}

TEST_F(ViewTest, MeasurementsStandOnTheCanvasColourClearOfTheScaleBar) {
    window->inputs().set_flag("measure", true);
    const auto bbox = [&](const std::string& id) {
        std::vector<double> box;
        for (const auto& edge : tk->call(widgets().view, "bbox", id).list(tk->raw()))
            box.push_back(tk->to_double(edge));
        return box;
    };
    // From a roomy view down to one hardly taller than the measurements.
    for (const char* geometry : {"1280x850", "1000x690"}) {
        SCOPED_TRACE(geometry);
        tk->call("wm", "geometry", ".", geometry);
        tk->call("update");
        window->inputs().set("font", "16");
        settle();
        const auto shown = items(widgets().view);
        ASSERT_GE(shown.size(), 3u);
        ASSERT_EQ(shown[1].type, "rectangle");
        EXPECT_EQ(tk->text(widgets().view, "itemcget", shown[1].id, "-fill"),
                  view::picture_background(window->chrome().palette().dark));
        ASSERT_EQ(shown[2].type, "text");
        const auto back = bbox(shown[1].id), text = bbox(shown[2].id);
        EXPECT_LE(back[0], text[0]);
        EXPECT_LE(back[1], text[1]);
        EXPECT_GE(back[2], text[2]);
        EXPECT_GE(back[3], text[3]);
        // Whatever of the scale bar is drawn lies below the backdrop.
        for (std::size_t i = 3; i < shown.size(); ++i) EXPECT_GT(bbox(shown[i].id)[1], back[3]);
        window->inputs().set("font", "11");
        settle();
    }
}

TEST_F(ViewTest, CameraLineOfATiltedRender) {
    window->explore().view().camera(359.7, -12.5);
    window->inputs().set("mode", "Wireframe");
    settle();
    wait_rendered();
    EXPECT_EQ(camera_text(),
              "Camera: 360° azimuth / -12° elevation · drag to rotate, scroll to zoom");
}

TEST_F(ViewTest, ReplyForAKeyNoLongerWantedIsDropped) {
    window->inputs().set("mode", "Shaded model");
    window->update();
    ASSERT_TRUE(view->viewer()->inflight());
    window->inputs().set("mode", "Silhouette");
    window->update();  // the shortcut, while the render is still in flight
    const auto shortcut = view->render_key();
    EXPECT_FALSE(view->viewer()->desired());
    wait_for([this] { return !view->viewer()->inflight(); }, "the dropped reply");
    tk->drain();
    EXPECT_EQ(view->render_key(), shortcut);
    EXPECT_EQ(view->render_key()->mode, "Silhouette");
    EXPECT_NE(camera_text().find("(nearest 5°)"), std::string::npos);
    EXPECT_EQ(view->requests(), 1);
}

TEST_F(ViewTest, ReturningToTheFinishedPictureNeedsNoRequest) {
    window->inputs().set("mode", "Shaded model");
    settle();
    wait_rendered();
    const auto shaded = view->render_key();
    window->inputs().set("mode", "Wireframe");
    window->update();
    EXPECT_EQ(view->requests(), 2);
    window->inputs().set("mode", "Shaded model");
    window->update();  // back while the wireframe is still in flight
    EXPECT_EQ(view->requests(), 2);
    EXPECT_EQ(camera_text().rfind("Camera: ", 0), 0u);
    // The wireframe, still awaited, replaces the held picture on arrival; the
    // current view is then asked for again.
    wait_for([this] { return view->requests() == 3; }, "the second request of the shaded view");
    EXPECT_EQ(view->render_requested(), shaded);
    EXPECT_EQ(view->render_key()->mode, "Wireframe");
    EXPECT_EQ(camera_text(), PREPARING);
    wait_rendered();
    EXPECT_EQ(view->render_key(), shaded);
}

TEST_F(ViewTest, KilledWorkerShowsTheFailureAndTheNextViewChangeRecovers) {
    const auto pid = kill_the_shaded_render();
    EXPECT_EQ(view->render_error(), std::string(render_async::STOPPED_TEXT));
    EXPECT_EQ(texts(widgets().view), std::vector<std::string>{"Silhouette preview"});

    // Leaving the page and coming back shows the same failure; nothing is requested.
    window->chrome().select(window->chrome().compare_page());
    settle();
    window->chrome().select(window->chrome().explore_page());
    settle();
    EXPECT_EQ(camera_text(), UNAVAILABLE);
    EXPECT_EQ(view->requests(), 1);

    // Through the silhouette and straight back: the failed view is tried again.
    window->inputs().set("mode", "Silhouette");
    settle();
    window->inputs().set("mode", "Shaded model");
    settle();
    EXPECT_EQ(view->requests(), 2);
    wait_rendered();
    EXPECT_NE(view->viewer()->worker_pid(), pid);
    EXPECT_FALSE(view->render_error());
}

TEST_F(ViewTest, ReplyArrivingOnAnotherPageIsKeptAndPaintedOnReturn) {
    window->inputs().set("mode", "Shaded model");
    window->update();
    window->chrome().select(window->chrome().compare_page());
    wait_for([this] { return !view->viewer()->inflight(); }, "the reply");
    tk->drain();
    EXPECT_EQ(view->render_key(), view->render_requested());
    EXPECT_EQ(camera_text(), PREPARING);
    window->chrome().select(window->chrome().explore_page());
    settle();
    EXPECT_EQ(camera_text(), "Camera: 90° azimuth / 0° elevation · drag to rotate, scroll to zoom");
    EXPECT_EQ(view->requests(), 1);
}

TEST_F(ViewTest, CloseStopsTheWorkerThePollAndTheAnimation) {
    window->inputs().set("mode", "Shaded model");
    window->update();
    window->inputs().set_flag("animate", true);
    window->explore().view().animate_toggle();
    const auto pid = view->viewer()->worker_pid();
    ASSERT_TRUE(pid);
    ASSERT_TRUE(view->polling());
    window->close();
    EXPECT_FALSE(view->viewer()->worker_pid());
    EXPECT_FALSE(view->viewer()->inflight());
    EXPECT_FALSE(view->polling());
    EXPECT_FALSE(view->animating());
    EXPECT_NE(kill(*pid, 0), 0);  // ended and reaped
}

/// A copy of the sample data's register, index, masks and the Dairy cow's mesh
/// under `base`; returns its work folder.
std::filesystem::path copy_cow_data(const std::filesystem::path& base) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(QV_TEST_OUTPUT_DIR) / "ch12_model_work";
    const fs::path to = base / "ch12_model_work";
    fs::create_directories(to / "meshes");
    for (const char* file : {"model_register.json", "projection_index_full.json"})
        fs::copy_file(from / file, to / file);
    fs::copy(from / "projections", to / "projections");
    fs::copy(from / "meshes" / "DC", to / "meshes" / "DC");
    return to;
}

// The sample data with one mask file missing: the Dairy cow's 45° silhouette.
class MissingMaskTest : public ViewTest {
  protected:
    std::filesystem::path data_base() override {
        std::filesystem::remove(copy_cow_data(data.path()) / "projections" / "DC_045.png");
        return data.path();
    }
    /// Shows the cow at 45° in `mode`, with the recalculation run now.
    void show_45(const char* mode) {
        window->inputs().set("mode", mode);
        window->inputs().set("angle", "45");
        window->update();
    }
    app_test::TempDir data;
};

TEST_F(MissingMaskTest, TheRenderIsStillCollectedAndShown) {
    show_45("Textured model");
    EXPECT_EQ(status().rfind("3D display unavailable: ", 0), 0u) << status();
    EXPECT_NE(status().find("DC_045.png"), std::string::npos) << status();
    // The error in reading the mask must not leave the old picture under the new settings. The
    // canvas is emptied, while the request and its poll go on.
    EXPECT_TRUE(items(widgets().view).empty()) << "no picture of the 90° view stays";
    EXPECT_EQ(camera_text(), PREPARING);
    EXPECT_TRUE(view->polling());
    wait_rendered();
    EXPECT_NE(picture_item(), "");
    EXPECT_EQ(camera_text(), "Camera: 45° azimuth / 0° elevation · drag to rotate, scroll to zoom");
}

TEST_F(MissingMaskTest, AFailedRenderStillShowsItsFailureTexts) {
    show_45("Textured model");
    wait_rendered();
    settle();
    kill_the_shaded_render();
    // The failure would normally be shown over a silhouette, but at 45° there is none to paint, so
    // the canvas stays empty.
    EXPECT_TRUE(items(widgets().view).empty());
    // The missing mask goes on to Tk's report, as any error of the poll does.
    tk->drain();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("DC_045.png"), std::string::npos) << errors[0];
    // This error is expected, so it is taken off the list once it has been checked.
    errors.clear();
}

TEST_F(MissingMaskTest, TheSilhouetteShortcutLeavesNoPictureOfAnotherView) {
    show_45("Silhouette");
    EXPECT_EQ(status().rfind("3D display unavailable: ", 0), 0u) << status();
    EXPECT_TRUE(items(widgets().view).empty());
    EXPECT_EQ(camera_text(), "");
    // Back at 90° the stored picture is painted again.
    window->inputs().set("angle", "90");
    settle();
    EXPECT_NE(picture_item(), "");
    EXPECT_EQ(camera_text().rfind("Camera: 90° azimuth", 0), 0u) << camera_text();
}

// The sample data with the Dairy cow's `bounding_dimensions_m` emptied: the measurements
// cannot be written, but the picture and the camera line must not wait for them.
class EmptyDimensionsTest : public ViewTest {
  protected:
    std::filesystem::path data_base() override {
        copy_cow_data(data.path());
        const auto file = data.path() / "ch12_model_work" / "projection_index_full.json";
        auto index = nlohmann::json::parse(std::ifstream(file));
        index["models"]["DC"]["bounding_dimensions_m"] = nlohmann::json::object();
        std::ofstream(file) << index.dump();
        return data.path();
    }
    app_test::TempDir data;
};

TEST_F(EmptyDimensionsTest, PictureAndCameraLineShowAndTheStatusNamesWhatIsMissing) {
    const std::string missing =
        "Measurements unavailable: Missing key 'x_length' in 'bounding_dimensions_m' of model "
        "'DC'";
    ASSERT_TRUE(window->inputs().flag("measure"));
    EXPECT_EQ(status(), missing);
    EXPECT_EQ(camera_text().rfind("Camera: 90° azimuth", 0), 0u) << camera_text();
    window->inputs().set("mode", "Shaded model");
    settle();
    EXPECT_EQ(camera_text(), PREPARING);
    wait_rendered();  // the camera line leaves "Preparing CPU view"
    EXPECT_EQ(camera_text(), "Camera: 90° azimuth / 0° elevation · drag to rotate, scroll to zoom");
    EXPECT_EQ(status(), missing);
    EXPECT_NE(picture_item(), "");
}

// The user's own layout, as the book's folder may have it: the meshes beside
// the work folder (`obj` "meshes/DC/dairy_cow.obj"), the projections on another
// disk through a link, and the cow's coat texture missing. The worker runs from
// the program placed in that data root, so it reads the same data.
class UserLayoutTest : public ViewTest {
  protected:
    std::filesystem::path data_base() override {
        namespace fs = std::filesystem;
        const fs::path from = fs::path(QV_TEST_OUTPUT_DIR);
        const fs::path base = data.path() / "base";
        const fs::path work = base / "ch12_model_work";
        const fs::path disk = data.path() / "disk";
        fs::create_directories(work);
        fs::copy_file(from / "ch12_model_work" / "projection_index_full.json",
                      work / "projection_index_full.json");
        std::string text = app_test::read_file(from / "ch12_model_work" / "model_register.json");
        for (std::size_t at; (at = text.find("ch12_model_work/meshes/")) != std::string::npos;)
            text.erase(at, std::string("ch12_model_work/").size());
        std::ofstream(work / "model_register.json") << text;
        fs::create_directories(disk);
        fs::copy(from / "ch12_model_work" / "projections", disk / "projections");
        fs::create_directory_symlink(disk / "projections", work / "projections");
        fs::create_directories(base / "meshes");
        fs::copy(from / "ch12_model_work" / "meshes" / "DC", base / "meshes" / "DC");
        fs::remove(base / "meshes" / "DC" / "coat.png");
        worker_beside(base);
        return base;
    }
    std::filesystem::path worker_executable() override { return data.path() / "base" / "quorvane"; }
    app_test::TempDir data;
};

TEST_F(UserLayoutTest, MeshesBesideTheWorkFolderAndLinkedProjectionsAreRead) {
    // The stored silhouette comes through the linked projections folder.
    EXPECT_NE(picture_item(), "");
    EXPECT_EQ(status().rfind("Ready", 0), 0u) << status();
    window->inputs().set("mode", "Textured model");
    window->inputs().set("angle", "45");
    window->update();
    EXPECT_EQ(camera_text(), PREPARING);
    wait_rendered();
    // Drawn, without the coat, which the status line names while the picture
    // is on show, also after a recalculation.
    const std::string note = "Texture left out: cannot read image file '" +
                             (core->base() / "meshes" / "DC" / "coat.png").string() +
                             "': No such file or directory";
    EXPECT_EQ(status(), note);
    window->inputs().set("wind", "25");
    settle();
    wait_rendered();
    EXPECT_EQ(status(), note);
}

// Data that fails both the stored silhouette and the render of the same view,
// each with its own message.
struct Damage {
    const char* what;
    void (*apply)(const std::filesystem::path& work);
};

const Damage DAMAGES[] = {
    {"a missing mask and a face without its vertex",
     [](const std::filesystem::path& work) {
         std::filesystem::remove(work / "projections" / "DC_090.png");
         std::ofstream(work / "meshes" / "DC" / "dairy_cow.obj", std::ios::app) << "f 1 2 999999\n";
     }},
    {"a bounds corner of one number",
     [](const std::filesystem::path& work) {
         const auto file = work / "projection_index_full.json";
         auto index = nlohmann::ordered_json::parse(std::ifstream(file));
         index["models"]["DC"]["bounds_min_m"] = {0.5};
         std::ofstream(file) << index.dump();
     }},
};

class DamagedDataTest : public ViewTest, public ::testing::WithParamInterface<Damage> {
  protected:
    std::filesystem::path data_base() override {
        GetParam().apply(copy_cow_data(data.path()));
        return data.path();
    }
    // The worker reads the damaged copy too: its executable stands beside it.
    std::filesystem::path worker_executable() override { return worker_beside(data.path()); }
    app_test::TempDir data;
};

TEST_P(DamagedDataTest, TwoFailuresDoNotFeedEachOther) {
    const std::pair size{canvas_width(), canvas_height()};
    window->inputs().set("mode", "Shaded model");
    settle();
    wait_for([this] { return camera_text() == UNAVAILABLE; }, "the failed render");
    settle();
    const std::string shown = status();
    // The old loop went round about eight times a second: the new status changed the
    // canvas's size, which asked for a new render, which failed, and so on.
    tk->run_until([] { return false; }, 1500ms);
    EXPECT_EQ(view->requests(), 1);
    EXPECT_EQ(status(), shown);
    EXPECT_EQ(std::pair(canvas_width(), canvas_height()), size);
    EXPECT_EQ(camera_text(), UNAVAILABLE);
    // The stored silhouette's error, where the poll met it, is reported once.
    EXPECT_LE(errors.size(), 1u);
    errors.clear();

    // A canvas made smaller by the layout, the window keeping its size: the failure
    // stands at the new size, and nothing is asked for.
    tk->call(widgets().view, "configure", "-height", 50);
    tk->call("pack", "configure", widgets().view, "-expand", 0, "-fill", "x");
    wait_for([&] { return canvas_height() != size.second; }, "the smaller canvas");
    settle();
    EXPECT_EQ(view->requests(), 1);
    EXPECT_TRUE(view->render_error());
    EXPECT_EQ(camera_text(), UNAVAILABLE);
    EXPECT_EQ(view->render_requested()->size, view::render_size(canvas_width(), canvas_height()));
    // Back at the size of the failure, nothing either.
    tk->call("pack", "configure", widgets().view, "-expand", 1, "-fill", "both");
    wait_for([&] { return std::pair(canvas_width(), canvas_height()) == size; }, "the old size");
    settle();
    EXPECT_EQ(view->requests(), 1);
    // A window size the user chose asks again.
    tk->call("wm", "geometry", ".", "1100x760");
    wait_for([this] { return view->requests() == 2; }, "the render at the new size");
    wait_for([this] { return camera_text() == UNAVAILABLE; }, "its failure");
    errors.clear();
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDataTest, ::testing::ValuesIn(DAMAGES),
                         [](const auto& info) { return std::to_string(info.index); });

class TinyCanvasTest : public ViewTest {
  protected:
    // Without expansion or vertical filling the packer leaves the canvas at its requested height.
    // This is set up before the start, so the view never sees a larger canvas.
    void before_start() override {
        tk->call("pack", "configure", widgets().view, "-expand", 0, "-fill", "x");
        tk->call(widgets().view, "configure", "-height", 9);
    }
};

TEST_F(TinyCanvasTest, CanvasNineHighDrawsNothingAndMakesNoClient) {
    ASSERT_EQ(canvas_height(), 9);
    // No client is made at all for a canvas this low, which differs from the silhouette case,
    // where a client exists without a worker.
    EXPECT_EQ(view->viewer(), nullptr);
    EXPECT_TRUE(items(widgets().view).empty());
    EXPECT_EQ(camera_text(), "");
}

}  // namespace
}  // namespace view_test
