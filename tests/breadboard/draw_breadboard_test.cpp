/*
 * Checks the order and clipping of DrawBreadboard's output through the calls that a recording
 * device context keeps as text.
 */
#include <gtest/gtest.h>

#include "breadboard/draw_breadboard.h"
#include "support/test_support.h"

namespace velmora {
namespace {

TEST(DrawBreadboard, BackgroundLinksThenTheComponentsThatMeetTheClip) {
    test::Doc d;
    // The arguments are the icon's left and bottom: (100, 132) gives the rectangle
    // (100,100,132,132).
    d.root().AddChild(test::MakeIcon(100, 132));
    d.root().AddChild(test::MakeIcon(900, 932));
    RecordingDeviceContext dc;
    DrawBreadboard(d.doc, dc, Rect{0, 0, 400, 300});
    // Fatal, because the indexing below would run past the end of a shorter list.
    ASSERT_GE(dc.calls.size(), 3u);
    EXPECT_EQ(dc.calls[0], "fill (0,0,400,300) #ffffff");
    EXPECT_EQ(dc.calls[1], "pen #000000 1 0");
    EXPECT_EQ(dc.calls.back(), "icon 32008 (100,100,132,132)") << "the far icon lies outside";

    d.doc.readyToDraw = false;
    dc.calls.clear();
    DrawBreadboard(d.doc, dc, Rect{0, 0, 400, 300});
    EXPECT_TRUE(dc.calls.empty()) << "nothing while the board is loaded";
}

}  // namespace
}  // namespace velmora
