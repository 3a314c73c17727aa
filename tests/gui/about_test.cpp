#include "KelvoMain.h"
#include "Version.h"
#include "application.h"
#include "forms.h"
#include "guitest.h"

#include <QPainter>
#include <QTest>

#include <cmath>

namespace kelvo {
namespace {

const QColor navy(0, 0, 128);
const QColor menuColour(255, 224, 160);  // distinct from the window's, so cells show

int Distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class AboutTest : public testing::Test {
protected:
    AboutTest()
    {
        QPalette menuPalette = QApplication::palette("QMenu");
        menuPalette.setColor(QPalette::Window, menuColour);
        QApplication::setPalette(menuPalette, "QMenu");
        form = new TFormMain;
        form->move(100, 80);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        about = new TFormVersion;
    }
    ~AboutTest() override
    {
        delete about;
        delete form;
    }

    /// Opens the box through Help / About and hands it to check while it is up; the
    /// check closes it.
    void WhileShown(std::function<void()> check)
    {
        test::ModalScript script{[&](QWidget* modal) {
            EXPECT_EQ(modal, about);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(about));
            QTest::qWait(20);  // one paint
            check();
            if (about->isVisible()) about->reject();
        }};
        form->About1->trigger();
    }

    QImage Picture() const { return about->grab().toImage(); }

    TFormMain* form = nullptr;
    TFormVersion* about = nullptr;
};

TEST_F(AboutTest, LogoIsNavyAlongEachLineWithRoundEnds)
{
    WhileShown([&] {
        const QImage picture = Picture();
        const QPoint points[] = {{35, 80}, {80, 50}, {80, 80}, {135, 39}, {115, 39}};
        const auto isNavy = [&](QPointF p) { return QColor(picture.pixel(p.toPoint())) == navy; };
        for (int i = 0; i + 1 < 5; ++i) {
            for (double t = 0; t <= 1.0; t += 0.1) {
                const QPointF p = points[i] + t * QPointF(points[i + 1] - points[i]);
                EXPECT_TRUE(isNavy(p)) << "line " << i << " at " << p.x() << "," << p.y();
            }
        }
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

TEST_F(AboutTest, TextsStandInTheirCellsWithTheirFontsAndColours)
{
    WhileShown([&] {
        const QImage picture = Picture();
        // A reference: the same texts drawn alone at their places.
        QImage reference(picture.size(), picture.format());
        reference.fill(about->palette().color(QPalette::Window));
        struct Text {
            QPoint at;
            QString text;
            QFont font;
            QColor colour;
        };
        const QStringList courierNew{"Courier New", "Liberation Mono", "DejaVu Sans Mono"};
        const QStringList courier{"Courier", "Courier New", "Liberation Mono", "DejaVu Sans Mono"};
        const Text texts[] = {
            {{20, 20}, "VELTA ", FontWithCellHeight(courierNew, 20, true, true), navy},
            {{180, 70}, "by VELTA Works", FontWithCellHeight(courier, 15, false, false), Qt::black},
            {{170, 95}, TFormVersion::ContactText(), FontWithCellHeight(courier, 12, false, false), Qt::black},
            {{170, 25}, "Kelvo/B v1.30", FontWithCellHeight(courierNew, 16, true, false), Qt::black},
        };
        QPainter painter(&reference);
        for (const Text& t : texts) {
            const QFontMetrics metrics(t.font);
            EXPECT_LE(metrics.height(), t.font.pixelSize() + 8);
            const QRect cell(t.at, QSize(metrics.horizontalAdvance(t.text), metrics.height()));
            painter.fillRect(cell, menuColour);
            painter.setFont(t.font);
            painter.setPen(t.colour);
            painter.drawText(t.at + QPoint(0, metrics.ascent()), t.text);
        }
        painter.end();
        for (const Text& t : texts) {
            const QFontMetrics metrics(t.font);
            const QRect cell(t.at, QSize(metrics.horizontalAdvance(t.text), metrics.height()));
            int differing = 0, inked = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    differing += picture.pixel(x, y) != reference.pixel(x, y);
                    inked += Distance(picture.pixel(x, y), t.colour) < Distance(picture.pixel(x, y), menuColour);
                }
            }
            EXPECT_EQ(differing, 0) << t.text.toStdString();
            EXPECT_GT(inked, 5) << t.text.toStdString();
            EXPECT_EQ(QColor(picture.pixel(cell.topLeft())), menuColour) << t.text.toStdString();
            EXPECT_EQ(QColor(picture.pixel(cell.bottomRight())), menuColour) << t.text.toStdString();
            EXPECT_TRUE(QRect(QPoint(0, 0), picture.size()).contains(cell)) << t.text.toStdString();
        }
        EXPECT_EQ(QColor(picture.pixel(300, 140)), about->palette().color(QPalette::Window));
    });
}

TEST_F(AboutTest, CaptionAfterTheFirstPaint)
{
    WhileShown([&] { EXPECT_EQ(about->windowTitle(), "about Kelvo/B"); });
}

TEST_F(AboutTest, FixedSizeWithCloseBoxOnly)
{
    WhileShown([&] {
        EXPECT_EQ(about->frameGeometry().size(), QSize(320, 150));
        EXPECT_EQ(about->minimumSize(), about->maximumSize());
        EXPECT_FALSE(about->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(about->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(about->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(about->isModal());
    });
}

TEST_F(AboutTest, CentredOverTheMainWindowTheFirstTimeThenWhereItWasLeft)
{
    const QRect mainFrame = form->frameGeometry();
    WhileShown([&] {
        EXPECT_EQ(about->frameGeometry().topLeft(),
                  QPoint(mainFrame.left() + (mainFrame.width() - 320) / 2,
                         mainFrame.top() + (mainFrame.height() - 150) / 2));
        about->move(about->pos() + QPoint(37, 21));
    });
    const QPoint leftAt = about->pos();
    form->move(300, 200);
    WhileShown([&] { EXPECT_EQ(about->pos(), leftAt); });
}

TEST(MainFormCenter, RoundsTowardZeroAndRaisesToZero)
{
    EXPECT_EQ(MainFormCenter(QRect(100, 80, 280, 260), QSize(320, 150)), QPoint(80, 135));
    EXPECT_EQ(MainFormCenter(QRect(0, 0, 280, 260), QSize(320, 150)), QPoint(0, 55));
    EXPECT_EQ(MainFormCenter(QRect(10, -200, 281, 151), QSize(320, 150)), QPoint(0, 0));
    EXPECT_EQ(MainFormCenter(QRect(15, 10, 280, 161), QSize(320, 150)), QPoint(0, 15));
}

TEST_F(AboutTest, AClickAnywhereClosesItAndTheMainWindowGetsTheFocus)
{
    for (QPoint where : {QPoint(35, 80), QPoint(200, 30), QPoint(300, 140)}) {
        WhileShown([&] {
            QTest::mouseClick(about, Qt::LeftButton, {}, where);
            EXPECT_FALSE(about->isVisible()) << where.x() << "," << where.y();
        });
        EXPECT_TRUE(test::WaitFor([&] { return QApplication::activeWindow() == form; }));
        EXPECT_TRUE(form->hasFocus() || form->isAncestorOf(QApplication::focusWidget()));
    }
}

TEST_F(AboutTest, EachShowingDrawsTheSamePicture)
{
    QImage first;
    WhileShown([&] { first = Picture(); });
    WhileShown([&] {
        EXPECT_EQ(Picture(), first);
        about->repaint();
        EXPECT_EQ(Picture(), first);
    });
}

TEST_F(AboutTest, SavesAPictureForReview)
{
    const QByteArray folder = qgetenv("KELVO_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set KELVO_SCREENSHOTS to a folder to save the picture";
    WhileShown([&] { EXPECT_TRUE(about->grab().save(QString::fromLocal8Bit(folder) + "/kelvo-about.png")); });
}

TEST(KelvoIcon, IsThirtyTwoPixelsSquare)
{
    const QIcon icon = KelvoIcon();
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
}

}  // namespace
}  // namespace kelvo
