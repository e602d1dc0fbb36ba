/*
 * Checks three Qt implementations of platform interfaces apart from the main program: a message
 * sink that holds its boxes back until events are dispatched, a device context whose drawing is
 * compared pixel by pixel, and display windows whose owner may be deleted first. Each test builds
 * its own objects, and the only thing they share is the QApplication that widgets and fonts need.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "platform/messages.h"
#include "shell/qt_device_context.h"
#include "shell/qt_display_window.h"
#include "shell/qt_message_sink.h"

namespace velmora {
namespace {

TEST(QtMessageSink, ShowsNothingInsideTheCallOnlyBackInTheEventLoop) {
    QtMessageSink sink;
    FakeClock clock;
    MessageReporter reporter(sink, clock);
    // Something the event loop would delete: a component under a running network.
    auto* victim = new QObject;
    QPointer<QObject> watch(victim);
    // deleteLater only posts an event, so the object can die early only if something inside Report
    // dispatches events; watch turns null by itself when that happens.
    victim->deleteLater();

    reporter.Report("NAxon blew up.");
    reporter.Report("NSynapse blew up.", "Run", MessageIcon::Stop);
    EXPECT_FALSE(watch.isNull()) << "a nested event loop ran inside the report";
    EXPECT_EQ(sink.Pending(), 2u);
    EXPECT_TRUE(sink.OpenBoxes().empty());

    // Two steps are needed: with no event loop running, the plain call delivers the sink's own
    // event but skips deferred deletions, which have to be asked for by type.
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    const auto boxes = sink.OpenBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->text(), "NAxon blew up.");
    EXPECT_EQ(boxes[0]->windowTitle(), "Velmora");
    EXPECT_EQ(boxes[1]->windowTitle(), "Run");
    EXPECT_EQ(boxes[1]->icon(), QMessageBox::Critical);
    EXPECT_FALSE(boxes[0]->isModal()) << "a box must not stop the network's own window";
}

TEST(QtDeviceContext, RectanglesKeepTheirRightAndBottomEdgesOutside) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QtDeviceContext dc(painter);
        dc.SetPen({255, 0, 0}, 1, PenStyle::Solid);
        dc.SetNoBrush();
        // The right and bottom values are exclusive: this outline covers pixels 10 to 19, so 19,19
        // is red and 20,20 stays white. QPainter's own drawRect with a width of 10 would reach
        // pixel 20.
        dc.Rectangle({10, 10, 20, 20});
        dc.FillRect({30, 30, 40, 40}, {0, 0, 255});
        dc.SetTextColour({0, 128, 0});
        dc.Text({2, 44}, "Wg");
        dc.SetPen({0, 0, 0}, 1, PenStyle::None);
        dc.Line({0, 60}, {63, 60});
    }
    EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(19, 19), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::white)) << "no brush, no fill";
    EXPECT_EQ(image.pixelColor(39, 39), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(40, 40), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(30, 40), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(30, 60), QColor(Qt::white)) << "a pen of style None draws nothing";
    // Glyph shapes depend on the font, so one clearly green pixel in the area is enough. White has
    // equal green and red and cannot count.
    bool green = false;
    for (int y = 44; y < 60; ++y)
        for (int x = 2; x < 30; ++x)
            green = green || image.pixelColor(x, y).green() > image.pixelColor(x, y).red() + 40;
    EXPECT_TRUE(green) << "text below its top-left corner, in the text colour";
}

TEST(QtWindowFactory, WindowsTakeSaneRectanglesAndOutliveNoOwner) {
    auto* owner = new QWidget;
    QtWindowFactory factory(owner);
    const Rect stored{100, 120, 400, 320};
    auto placed = factory.Open("Scope", &stored);
    EXPECT_EQ(placed->WindowRect(), stored);
    // A negative width, a huge one and an empty rectangle: all three are replaced by the default
    // width, not clamped to a limit.
    const Rect absurd[] = {{0, 0, -50, 10}, {0, 0, 2000000000, 100}, {5, 5, 5, 5}};
    for (const Rect& r : absurd) {
        auto w = factory.Open("Bad", &r);
        EXPECT_EQ(w->WindowRect().Width(), 320) << "a rectangle from a file that is no window";
    }
    placed->Show();
    delete owner;  // the main window closed first
    placed->SetTitle("gone");
    placed->Redraw();
    EXPECT_EQ(placed->WindowRect(), Rect{});
}

}  // namespace
}  // namespace velmora
