// The wind compass, its animation, the camera controls and full screen in the real window.
#include "view/view_fixture.hpp"

namespace view_test {
namespace {

// Reads the compass back from its canvas items, so the tests check what is drawn and not just the
// state behind it.
class CompassTest : public ViewTest {
  protected:
    /// The wind arrow's end points, or none when the compass has no line.
    std::optional<std::vector<double>> arrow() {
        for (const auto& item : items(widgets().compass))
            if (item.type == "line") return item.coords;
        return std::nullopt;
    }
    // The tail comes first and the tip second. The assertions on the coordinates leave only this
    // helper when they fail; the calling test continues.
    void expect_arrow(double x0, double y0, double x1, double y1) {
        const auto coords = arrow();
        ASSERT_TRUE(coords);
        ASSERT_EQ(coords->size(), 4u);
        EXPECT_NEAR((*coords)[0], x0, 1e-6);
        EXPECT_NEAR((*coords)[1], y0, 1e-6);
        EXPECT_NEAR((*coords)[2], x1, 1e-6);
        EXPECT_NEAR((*coords)[3], y1, 1e-6);
    }
    // Tcl lists timers and idle jobs of the whole interpreter here, so the number is useful only
    // as a difference from an earlier reading.
    int pending_timers() {
        return static_cast<int>(tk->call("after", "info").list(tk->raw()).size());
    }
};

TEST_F(CompassTest, ArrowFollowsTheIncomingAngle) {
    window->inputs().set("angle", "0");
    settle();
    // The compass centre is (50, 50). The tail lies 42 from it and the tip 13, on the side the
    // wind comes from: the top for 0°, the left for 270°.
    expect_arrow(50, 8, 50, 37);
    // Item 4 is the arrow in drawing order. The value "last" puts the head on the second point, so
    // the arrow points towards the centre.
    EXPECT_EQ(tk->text(widgets().compass, "itemcget", items(widgets().compass)[4].id, "-arrow"),
              "last");
    EXPECT_EQ(tk->text(widgets().compass, "itemcget", items(widgets().compass)[4].id, "-fill"),
              "#d78939");
    window->inputs().set("angle", "270");
    settle();
    expect_arrow(8, 50, 37, 50);
    EXPECT_EQ(items(widgets().compass).size(), 6u);  // ring, nose, head, body, arrow, caption

    window->inputs().set("wind", "0");
    settle();
    EXPECT_FALSE(arrow());
    EXPECT_EQ(texts(widgets().compass), (std::vector<std::string>{"Nose", "Incoming wind"}));
}

TEST_F(CompassTest, AnimationSlidesTheArrowAndRestsItWhenOff) {
    window->inputs().set_flag("animate", true);
    window->explore().view().animate_toggle();
    // Switching on takes the first step at once, without waiting for the timer.
    EXPECT_EQ(view->phase(), 2);
    wait_for([this] { return view->phase() == 10; }, "phase 10", 5s);
    // The phase moves the arrow inwards by as many pixels: the tail goes from 92 to 82 and the tip
    // from 63 to 53. Settling first could let the phase move on.
    expect_arrow(82, 50, 53, 50);

    // The phase reaches 6 again after 10, so it runs in a cycle.
    wait_for([this] { return view->phase() == 6; }, "phase 6", 5s);
    window->inputs().set_flag("animate", false);
    window->explore().view().animate_toggle();
    EXPECT_EQ(view->phase(), 0);
    EXPECT_FALSE(view->animating());
    expect_arrow(92, 50, 63, 50);
    window->inputs().set_flag("animate", true);
    window->explore().view().animate_toggle();
    // Starts again from rest: 0 plus one step, and not 6 plus one.
    EXPECT_EQ(view->phase(), 2);
    expect_arrow(90, 50, 61, 50);
}

TEST_F(CompassTest, AnimationNeverRunsTwoTicks) {
    const int before = pending_timers();
    window->inputs().set_flag("animate", true);
    window->explore().view().animate_toggle();
    // The call follows the flag and does not flip it, so a second call while the flag is on takes
    // another step. With the direct tick that makes three steps of 2, phase 6, and still a single
    // pending timer.
    window->explore().view().animate_toggle();
    view->animate_tick();
    EXPECT_EQ(pending_timers(), before + 1);
    EXPECT_EQ(view->phase(), 6);
    window->inputs().set_flag("animate", false);
    window->explore().view().animate_toggle();
    EXPECT_EQ(pending_timers(), before);
}

TEST_F(CompassTest, DragRotatesFromThePressOnly) {
    window->explore().view().rotate(40, 40);  // no press yet
    EXPECT_EQ(view->camera().az, 90.0);
    EXPECT_TRUE(window->inputs().flag("link"));

    window->explore().view().camera(350, 0);
    window->explore().view().press(0, 0);
    window->explore().view().rotate(40, 0);
    // 40 pixels turn the camera by 18°, or 0.45° a pixel: 350 + 18 = 368, which wraps to 8. The
    // next drag goes 20 pixels back, 9°, and wraps from −1 to 359.
    EXPECT_NEAR(view->camera().az, 8, 1e-9);
    EXPECT_FALSE(window->inputs().flag("link"));
    window->explore().view().press(100, 100);
    window->explore().view().rotate(80, 100);
    EXPECT_NEAR(view->camera().az, 359, 1e-9);
    window->explore().view().rotate(80, 10000);
    EXPECT_EQ(view->camera().el, 89.0);
    // An elevation of 90 set directly lies beyond the drag limit of 89, and the next motion has to
    // bring it back into range.
    window->explore().view().camera(0, 90);
    window->explore().view().rotate(80, 10000);
    EXPECT_EQ(view->camera().el, 89.0);  // clamped at the first motion
    window->explore().view().rotate(80, -10000);
    EXPECT_EQ(view->camera().el, -89.0);
    settle();
    EXPECT_EQ(view->render_requested()->el, -89.0);
}

TEST_F(CompassTest, WheelZoomLimitsAndResets) {
    window->explore().view().camera(90, 0);
    window->explore().view().wind_view();
    EXPECT_TRUE(window->inputs().flag("link"));
    // Fourteen notches stay below the limit and the fifteenth is cut to it. The result is then the
    // limit itself and not a rounded product, so exact comparison works; the lower limit behaves
    // the same way after thirteen.
    for (int step = 0; step < 14; ++step) window->explore().view().wheel(120);
    EXPECT_LT(view->camera().zoom, 5.0);
    window->explore().view().wheel(120);
    EXPECT_EQ(view->camera().zoom, 5.0);
    EXPECT_TRUE(window->inputs().flag("link"));  // zoom leaves "Follow wind" alone
    window->explore().view().reset_zoom();
    EXPECT_EQ(view->camera().zoom, 1.0);
    for (int step = 0; step < 12; ++step) window->explore().view().wheel(-120);
    EXPECT_GT(view->camera().zoom, 0.25);
    window->explore().view().wheel(0);  // no delta zooms out
    EXPECT_EQ(view->camera().zoom, 0.25);
    settle();
    EXPECT_EQ(view->render_key()->zoom, 0.25);
}

TEST_F(CompassTest, F11TwiceRestoresTheLayoutAndEscapeOutsideFullScreenDoesNothing) {
    // Lists the packed children in packing order, so a panel restored in the wrong place shows up
    // as well as a missing one.
    const auto slaves = [this] {
        return tk->text("pack", "slaves", window->chrome().explore_page());
    };
    const std::string normal = slaves();
    ASSERT_EQ(normal, widgets().left + " " + widgets().right);
    // Tk sends key events to the focus window, so the focus is forced to the main window before
    // the key is generated.
    const auto key = [this](const char* sequence) {
        tk->call("focus", "-force", ".");
        tk->call("update");
        tk->call("event", "generate", ".", sequence);
        tk->drain();
    };

    key("<Escape>");
    EXPECT_FALSE(window->chrome().full());
    EXPECT_EQ(slaves(), normal);

    key("<F11>");
    EXPECT_TRUE(window->chrome().full());
    EXPECT_EQ(slaves(), widgets().right);
    key("<F11>");
    EXPECT_FALSE(window->chrome().full());
    EXPECT_EQ(slaves(), normal);
    // Unpacking a widget discards its pack options, so leaving full screen has to give them again;
    // the list of children alone would not show a lost margin or side.
    const std::string info = tk->text("pack", "info", widgets().left);
    EXPECT_NE(info.find("-padx {0 10}"), std::string::npos) << info;
    EXPECT_NE(info.find("-side left"), std::string::npos) << info;
    EXPECT_NE(info.find("-fill y"), std::string::npos) << info;

    // From another page, full screen shows the Explore page; Escape leaves it.
    window->chrome().select(window->chrome().graphs_page());
    window->explore().view().fullscreen();
    EXPECT_EQ(window->chrome().select(), window->chrome().explore_page());
    key("<Escape>");
    EXPECT_FALSE(window->chrome().full());
    EXPECT_EQ(slaves(), normal);
}

}  // namespace
}  // namespace view_test
