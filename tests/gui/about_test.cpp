/*
 * Shows the program's about box over a real main window and checks its picture, colours, size,
 * place, closing and focus. The fixture's helper triggers the menu action and runs the test's
 * check from a timer while the modal box is up. Pixel tests grab the box into an image and compare
 * it with coordinates and colours written in the test. One box can be shown several times within a
 * test, which is how its remembered place and repeated drawing are checked. The centring
 * arithmetic and the icon are tested without either window.
 */
#include "KelvoMain.h"
#include "Version.h"
#include "application.h"
#include "forms.h"
#include "guitest.h"

#include <QPainter>
#include <QTest>
#include <QWindow>

#include <cmath>

namespace kelvo {
namespace {

const QColor navy(0, 0, 128);
const QColor menuColour(255, 224, 160);  // distinct from the window's, so cells show

// Adds up the differences of the three channels, so the result runs from 0 to 765 and ignores
// alpha. Navy against black gives 128.
int Distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class AboutTest : public testing::Test {
protected:
    AboutTest()
    {
        form = new TFormMain;
        form->move(100, 80);
        form->show();
        // The centring test reads the main window's frame, so the window has to be on screen
        // before a test starts.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        about = new TFormVersion;
        about->Colours.Menu = menuColour;
    }
    ~AboutTest() override
    {
        // The box goes first because the main window is its parent: deleting the parent would
        // delete the box too, and the second delete would then hit a dead object.
        delete about;
        delete form;
    }

    /// Opens the box through Help / About and hands it to check while it is up; the
    /// check closes it.
    void WhileShown(std::function<void()> check)
    {
        // The script must exist before the action is triggered, since the trigger does not return
        // until the box closes. The script's timer finds the box from inside that modal loop, and
        // its destructor fails the test if no box came up.
        test::ModalScript script{[&](QWidget* modal) {
            EXPECT_EQ(modal, about);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(about));
            QTest::qWait(20);  // one paint
            check();
            // Checks that only look leave the box open, and it must close for the trigger below to
            // return. Checks that click or press a key have closed it already.
            if (about->isVisible()) about->reject();
        }};
        form->About1->trigger();
    }

    // Renders the box's own area without the window frame, so pixel coordinates count from the
    // inner top left corner. They match widget coordinates only at a device pixel ratio of 1.
    QImage Picture() const { return about->grab().toImage(); }

    TFormMain* form = nullptr;
    TFormVersion* about = nullptr;
};

TEST_F(AboutTest, LogoIsNavyAlongEachLineWithRoundEnds)
{
    WhileShown([&] {
        const QImage picture = Picture();
        // Five corners joined in turn make four lines. On the first, t = 0.2 gives (35 + 9, 80 -
        // 6) = (44, 74), and that pixel must be navy exactly, not a blend with the background.
        const QPoint points[] = {{35, 80}, {80, 50}, {80, 80}, {135, 39}, {115, 39}};
        const auto isNavy = [&](QPointF p) { return QColor(picture.pixel(p.toPoint())) == navy; };
        for (int i = 0; i + 1 < 5; ++i) {
            for (double t = 0; t <= 1.0; t += 0.1) {
                const QPointF p = points[i] + t * QPointF(points[i + 1] - points[i]);
                EXPECT_TRUE(isNavy(p)) << "line " << i << " at " << p.x() << "," << p.y();
            }
        }
        // One more stroke, from (135, 39) to (130, 58), starts at a corner of the line above and
        // so is not part of the chain.
        for (double t = 0; t <= 1.0; t += 0.1) EXPECT_TRUE(isNavy(QPointF(135, 39) + t * QPointF(-5, 19)));
        // Round ends: navy a little beyond each end and around each corner, where square
        // or flat ends would leave the background.
        for (QPoint beyond : {QPoint(31, 81), QPoint(111, 39), QPoint(139, 37), QPoint(80, 45), QPoint(80, 84),
                              QPoint(129, 62)}) {
            EXPECT_TRUE(isNavy(beyond)) << beyond.x() << "," << beyond.y();
        }
        EXPECT_FALSE(isNavy(QPoint(25, 90)));
        EXPECT_FALSE(isNavy(QPoint(300, 140)));
    });
}

TEST_F(AboutTest, TextsStandInCellsOfTheirHeightsAndColours)
{
    WhileShown([&] {
        const QImage picture = Picture();
        const QColor window = about->Colours.ButtonFace;
        struct Text {
            QPoint at;
            int cellHeight;  // ascent plus descent of the font the box means to use
            QColor colour;
        };
        const Text texts[] = {
            {{20, 20}, 20, navy},          // "VELTA "
            {{180, 70}, 15, Qt::black},    // "by VELTA Works"
            {{170, 95}, 12, Qt::black},    // the contact line
            {{170, 25}, 16, Qt::black},    // the program's name and version
        };
        for (const Text& t : texts) {
            // The run of rows from the text's place on where its cell (filled in the menu
            // colour) or its letters cover the window's background.
            int first = -1, rows = 0, inked = 0;
            // Starting 4 rows early reveals a cell that begins too high, yet stays clear of the
            // text above: the contact line's scan starts at 91, while the cell above it ends near
            // 85.
            for (int y = t.at.y() - 4; y < t.at.y() + 30; ++y) {
                bool covered = false;
                for (int x = t.at.x(); x < t.at.x() + 40; ++x) {
                    const QColor pixel = picture.pixel(x, y);
                    covered = covered || pixel != window;
                    // Smoothed letter edges mix both colours, so a pixel counts as ink when it is
                    // nearer to the text's colour than to the cell's.
                    inked += Distance(pixel, t.colour) < Distance(pixel, menuColour);
                }
                if (covered && first < 0) first = y;
                // The first bare row after the cell ends the run, so anything drawn further down
                // is not added to the height. If nothing is found, first stays -1 and the check
                // below fails.
                if (!covered && first >= 0) break;
                rows += covered;
            }
            EXPECT_EQ(first, t.at.y()) << t.at.x() << "," << t.at.y();
            EXPECT_NEAR(rows, t.cellHeight, 1) << t.at.x() << "," << t.at.y();
            EXPECT_GT(inked, 5) << t.at.x() << "," << t.at.y();
            EXPECT_EQ(QColor(picture.pixel(t.at)), menuColour);
        }
        EXPECT_EQ(QColor(picture.pixel(300, 140)), window);
    });
}

TEST_F(AboutTest, ReadableUnderADarkTheme)
{
    // A dark desktop theme, as Qt's Fusion style takes it from the platform.
    const QPalette light = QApplication::palette();
    const QPalette lightMenu = QApplication::palette("QMenu");
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(50, 50, 50));
    QApplication::setPalette(dark);
    QApplication::setPalette(dark, "QMenu");
    // The tests share one application object, so a dark palette left behind would change the
    // colours of the tests that follow. The destructor puts both palettes back when the test body
    // ends.
    struct Restore {
        QPalette light, lightMenu;
        ~Restore()
        {
            QApplication::setPalette(light);
            QApplication::setPalette(lightMenu, "QMenu");
        }
    } restore{light, lightMenu};

    about->Colours = {};  // the box's own, not the test's menu colour
    // The first round shows the box that the fixture made under the light palette, the second a
    // box made under the dark one. Colours fixed at construction and colours read at painting are
    // thus both covered.
    for (bool madeUnderIt : {false, true}) {
        if (madeUnderIt) {
            // The fixture's pointer is replaced, so its destructor deletes the new box.
            delete about;
            about = new TFormVersion;  // made while the theme is dark
        }
        WhileShown([&] {
            const QImage picture = Picture();
            const QColor face(240, 240, 240);
            EXPECT_EQ(QColor(picture.pixel(300, 140)), face);
            EXPECT_EQ(QColor(picture.pixel(5, 5)), face);
            EXPECT_EQ(QColor(picture.pixel(80, 65)), navy);
            // The texts' places: black letters on mostly the light face, as on a light theme.
            for (const QRect& place : {QRect(180, 70, 125, 15), QRect(170, 95, 125, 12), QRect(170, 25, 140, 16)}) {
                int onFace = 0, inked = 0;
                // QRect's bottom() and right() are the last row and column inside the rectangle,
                // hence <= in both loops.
                for (int y = place.top(); y <= place.bottom(); ++y) {
                    for (int x = place.left(); x <= place.right(); ++x) {
                        const QColor pixel = picture.pixel(x, y);
                        onFace += pixel == face;
                        inked += Distance(pixel, Qt::black) < 150;
                    }
                }
                // For the first place, 125 x 15 = 1875 pixels, more than 937 must have the plain
                // face colour.
                EXPECT_GT(onFace, place.width() * place.height() / 2) << place.x() << "," << place.y();
                EXPECT_GT(inked, 10) << place.x() << "," << place.y();
            }
            EXPECT_EQ(about->windowTitle(), "about Kelvo/B");
        });
    }
}

TEST_F(AboutTest, CaptionAfterTheFirstPaint)
{
    WhileShown([&] { EXPECT_EQ(about->windowTitle(), "about Kelvo/B"); });
}

TEST_F(AboutTest, FixedSizeWithCloseBoxOnly)
{
    WhileShown([&] {
        EXPECT_EQ(about->frameGeometry().size(), QSize(320, 150));
        // Equal minimum and maximum sizes are what keep the user from resizing the box.
        EXPECT_EQ(about->minimumSize(), about->maximumSize());
        EXPECT_FALSE(about->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(about->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(about->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(about->isModal());
    });
}

TEST_F(AboutTest, CentredOverTheMainWindowTheFirstTimeThenWhereItWasLeft)
{
    // Taken before the box is shown, as the expected place is worked out from the outer frame, not
    // the client area.
    const QRect mainFrame = form->frameGeometry();
    WhileShown([&] {
        EXPECT_EQ(about->frameGeometry().topLeft(),
                  QPoint(mainFrame.left() + (mainFrame.width() - 320) / 2,
                         mainFrame.top() + (mainFrame.height() - 150) / 2));
        about->move(about->pos() + QPoint(37, 21));
    });
    const QPoint leftAt = about->pos();
    // Moving the main window makes a second centring visible: the box would land elsewhere instead
    // of staying at leftAt.
    form->move(300, 200);
    WhileShown([&] { EXPECT_EQ(about->pos(), leftAt); });
}

TEST(MainFormCenter, RoundsTowardZeroAndRaisesToZero)
{
    // 100 + (280 - 320) / 2 = 80 and 80 + (260 - 150) / 2 = 135. A box wider than the window
    // sticks out on both sides.
    EXPECT_EQ(MainFormCenter(QRect(100, 80, 280, 260), QSize(320, 150)), QPoint(80, 135));
    EXPECT_EQ(MainFormCenter(QRect(0, 0, 280, 260), QSize(320, 150)), QPoint(0, 55));
    // Across, 10 + (-39 / 2) = 10 - 19 = -9, and down, -200 + 1 / 2 = -200; both are raised to 0.
    EXPECT_EQ(MainFormCenter(QRect(10, -200, 281, 151), QSize(320, 150)), QPoint(0, 0));
    // Down, 10 + 11 / 2 = 10 + 5 = 15, the half being dropped.
    EXPECT_EQ(MainFormCenter(QRect(15, 10, 280, 161), QSize(320, 150)), QPoint(0, 15));
}

TEST_F(AboutTest, AClickAnywhereClosesItAndTheFocusGoesBack)
{
    // A point on the logo, one on the name's text and one on bare background.
    for (QPoint where : {QPoint(35, 80), QPoint(200, 30), QPoint(300, 140)}) {
        form->CheckPartsCount->setFocus(Qt::TabFocusReason);
        WhileShown([&] {
            QTest::mouseClick(about, Qt::LeftButton, {}, where);
            EXPECT_FALSE(about->isVisible()) << where.x() << "," << where.y();
        });
        // Activation comes back through the event loop after the box closes, so it is waited for
        // before the focus is read.
        EXPECT_TRUE(test::WaitFor([&] { return QApplication::activeWindow() == form; }));
        EXPECT_EQ(QApplication::focusWidget(), form->CheckPartsCount) << "the control that had the focus has it again";
    }
}

TEST_F(AboutTest, EnterSpaceAndEscapeCloseItAsAClickDoes)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
        form->CheckAllParts->setFocus(Qt::TabFocusReason);
        WhileShown([&] {
            QTest::keyClick(about, Qt::Key_A);
            EXPECT_TRUE(about->isVisible()) << "another key leaves it open";
            // Qt reports the keypad's Enter as Key_Enter with the keypad modifier, and the main
            // key as Key_Return.
            QTest::keyClick(about, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_FALSE(about->isVisible()) << key;
        });
        EXPECT_TRUE(test::WaitFor([&] { return QApplication::activeWindow() == form; }));
        EXPECT_EQ(QApplication::focusWidget(), form->CheckAllParts);
    }
}

TEST_F(AboutTest, ADialogOfTheMainWindow)
{
    WhileShown([&] {
        EXPECT_EQ(about->parentWidget(), form);
        // A native window handle exists only once a widget has been created on screen, so this has
        // to be checked while the box is up.
        EXPECT_EQ(about->windowHandle()->transientParent(), form->windowHandle());
    });
}

TEST_F(AboutTest, EachShowingDrawsTheSamePicture)
{
    QImage first;
    WhileShown([&] { first = Picture(); });
    WhileShown([&] {
        EXPECT_EQ(Picture(), first);
        // repaint() draws at once. Painting that builds on what an earlier paint left would make
        // the pictures differ.
        about->repaint();
        EXPECT_EQ(Picture(), first);
    });
}

TEST(KelvoIcon, IsThirtyTwoPixelsSquare)
{
    const QIcon icon = KelvoIcon();
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
}

}  // namespace
}  // namespace kelvo
