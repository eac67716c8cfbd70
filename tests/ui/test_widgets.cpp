#include "app/dialogs.h"
#include "ui/balloontip.h"
#include "ui/clickablelabel.h"
#include "ui/layout.h"
#include "ui/qtdialogs.h"
#include "ui/textprogressbar.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    // A box sits over the window its message names: the parent's, else, for
    // logic that holds no widget, that of the nearest widget among its
    // owner's parent objects.
    void boxBelongsToTheNamedWindow_data() {
        // Three rows: only a parent, only an owner nested two objects below a child widget, and
        // both, where the parent must win over an owner that lives under a different window.
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<bool>("withOwner");
        QTest::newRow("parent") << true << false;
        QTest::newRow("owner's parent objects") << false << true;
        QTest::newRow("parent before owner") << true << true;
    }
    void boxBelongsToTheNamedWindow() {
        QFETCH(bool, withParent);
        QFETCH(bool, withOwner);
        QtDialogs backend;
        QWidget window;
        QWidget other;
        auto* inner = new QWidget(&window);
        auto* logic = new QObject(inner);
        auto* deeper = new QObject(logic);
        auto* elsewhere = new QObject(&other);
        window.show();
        other.show();
        // The other window is made active so that a box falling back to the active window would
        // land over the wrong one and fail the comparison.
        other.activateWindow();
        dialogs::Message m;
        m.text = QStringLiteral("x");
        m.timeoutMs = 10000; // should the box not be found
        if (withParent) m.parent = inner;
        if (withOwner) m.owner = withParent ? elsewhere : deeper;
        QPointer<QWidget> over;
        bool seen = false;
        // A zero-delay timer fires once the box's own modal event loop is running. It records the
        // box's parent widget and closes the box with Ok, which is the answer show() must then
        // return. If no modal box exists yet, seen stays false and the test fails.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen = true;
            over = box->parentWidget();
            box->done(QMessageBox::Ok);
        });
        QCOMPARE(dialogs::show(m), dialogs::Answer::Ok);
        QVERIFY(seen);
        // In every row the expected parent is the top-level window, not inner, even when inner was
        // given as the parent.
        QCOMPARE(over.data(), &window);
    }

    void fillLines_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lastX");
        QTest::addColumn<int>("lastGreen");
        // 60 % of 2,085 is 1,251: lines at 0, 5 ... 1,250, the last in green 102.
        QTest::newRow("60 of 2085") << 60 << 2085 << 251 << 1250 << 102;
        // 100 % of 2,000 gives lines at 0, 5 … 2,000, which is 401 lines, the last at green 0.
        // Values above 100 are clamped to the same full bar.
        QTest::newRow("full bar ends near black") << 100 << 2000 << 401 << 2000 << 0;
        QTest::newRow("above 100 is full") << 150 << 2000 << 401 << 2000 << 0;
        // 1 % of 2,085 is 20.85, so lines stop at 20: five lines, from 0 to 20. The expected
        // greens fit 255 × (1 − x / width) rounded, e.g. 255 × (1 − 20/2085) ≈ 253 and 255 × (1 −
        // 1250/2085) ≈ 102.
        QTest::newRow("1 %") << 1 << 2085 << 5 << 20 << 253;
    }
    void fillLines() {
        QFETCH(int, value);
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(int, lastX);
        QFETCH(int, lastGreen);
        const auto lines = TextProgressBar::fillLines(value, width);
        QCOMPARE(lines.size(), count);
        QCOMPARE(lines.first().x, 0);
        // Every non-empty fill starts at full green at the left edge, whatever the value.
        QCOMPARE(lines.first().green, 255);
        QCOMPARE(lines.last().x, lastX);
        QCOMPARE(lines.last().green, lastGreen);
    }

    // Zero and negative values give no lines at all, not a single line at x 0.
    void emptyFills() {
        QVERIFY(TextProgressBar::fillLines(0, 2085).isEmpty());
        QVERIFY(TextProgressBar::fillLines(-5, 2085).isEmpty());
    }

    void barDrawsAndKeepsCaption() {
        TextProgressBar bar;
        // 139 pixels wide; the first column covers the lines at 0, 5 and 10 twips.
        bar.resize(139, 25);
        bar.setCaption(QStringLiteral("查询中..."));
        bar.setValue(80);
        QVERIFY(!bar.drawnLines().isEmpty());
        // Bright green at the left edge of the retained drawing: the first
        // pixel holds the lines at 0, 5 and 10 twips, the last one wins.
        QCOMPARE(bar.picture().toImage().pixelColor(0, 10),
                 QColor(0, bar.drawnLines()[2].green, 0));
        // That third line is still close to full green, so the left edge is visibly bright.
        QVERIFY(bar.drawnLines()[2].green >= 250);
        bar.setValue(0);
        QVERIFY(bar.drawnLines().isEmpty());
        // Back at zero, the retained picture is cleared to the palette's Base colour, while the
        // caption text is left as it was set.
        QCOMPARE(bar.picture().toImage().pixelColor(0, 10), bar.palette().color(QPalette::Base));
        QCOMPARE(bar.caption(), QStringLiteral("查询中..."));
        // 150 and 100 must yield the same number of lines, so the clamp holds for the widget as
        // well as for fillLines.
        bar.setValue(150);
        const auto full = bar.drawnLines();
        bar.setValue(100);
        QCOMPARE(bar.drawnLines().size(), full.size());
    }

    void captionStaysCentred() {
        TextProgressBar bar;
        bar.resize(139, 40);
        bar.setCaption(QStringLiteral("查询中..."));
        // The label's position is taken with a long caption and then checked after a short one: it
        // must not move with the width of the text.
        const int top = bar.label()->y();
        bar.setCaption(QStringLiteral("6"));
        QCOMPARE(bar.label()->y(), top);
        // Vertical centring uses integer division: a label 15 high in the 40-high bar would sit at
        // (40 − 15) / 2 = 12.
        QCOMPARE(bar.label()->y(), (40 - bar.label()->height()) / 2);
        // A fixed 2-pixel left inset, not horizontal centring.
        QCOMPARE(bar.label()->x(), 2);
        // The caption is what a screen reader hears for the bar.
        QCOMPARE(QAccessible::queryAccessibleInterface(&bar)->text(QAccessible::Name),
                 QStringLiteral("6"));
    }

    void clickSignal() {
        TextProgressBar bar;
        bar.resize(100, 20);
        QSignalSpy spy(&bar, &TextProgressBar::clicked);
        // The bar emits clicked without ever being shown; the click lands in its middle.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(50, 10));
        QCOMPARE(spy.count(), 1);
    }

    void clickableLabel() {
        ClickableLabel label(QStringLiteral("链接"));
        label.resize(80, 20);
        label.show();
        QSignalSpy spy(&label, &ClickableLabel::clicked);
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(40, 10));
        QCOMPARE(spy.count(), 1);
        // The label also shows that it can be clicked through its cursor.
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        // Neither another button nor a press released off the label clicks.
        QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(40, 10));
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(40, 10));
        // The release at x 120 falls outside the 80-pixel-wide label, so the press is not
        // completed as a click.
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(120, 10));
        QCOMPARE(spy.count(), 1);
    }

    // The packed pictures are the pixels of the PNG files they come from.
    void artworkAsDrawn() {
        // Each name is looked up both as a PNG in TARNICK_ARTWORK_DIR and through layout::artwork.
        for (const char* name : {"product", "home", "rank0", "rank1", "rank2", "rank3"}) {
            // Both sides are converted to premultiplied ARGB32, so a difference in stored format
            // does not fail the pixel-for-pixel equality.
            const QImage drawn =
                QImage(QStringLiteral(TARNICK_ARTWORK_DIR "/%1.png").arg(QLatin1String(name)))
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // A PNG that is missing would make the comparison empty, so that case fails here with
            // its name.
            QVERIFY2(!drawn.isNull(), name);
            const QImage packed = layout::artwork(QString::fromLatin1(name))
                                      .toImage()
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(packed.size(), drawn.size());
            QVERIFY2(packed == drawn, name);
        }
        // An unknown name yields a null result.
        QVERIFY(layout::artwork(QStringLiteral("nothing")).isNull());
    }

    void oneBalloonPerOwner() {
        layout::setUpFonts();
        QWidget window;
        auto* a = new QLabel(QStringLiteral("a"), &window);
        auto* b = new QLabel(QStringLiteral("b"), &window);
        b->move(0, 40);
        window.show();
        BalloonTip tip;
        tip.setParentControl(a);
        tip.setToolTipTitle(QStringLiteral("百度快照"));
        tip.setToolTipText(QStringLiteral("\r\n没有发现快照"));
        // create() attaches the balloon to the current parent control; calling it again after
        // setParentControl moves the balloon.
        tip.create();
        QCOMPARE(tip.attachedControl(), a);
        // A tooltip help event at (2, 2) inside a, with the matching global position, is what
        // brings up the balloon.
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), a->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(a, &hover);
        QVERIFY(tip.balloon()->isVisible());
        QCOMPARE(tip.balloon()->findChild<QLabel*>(QStringLiteral("balloonTitle"))->text(),
                 QStringLiteral("百度快照"));

        tip.setParentControl(b);
        tip.setToolTipTitle(QStringLiteral("second"));
        tip.create();
        QCOMPARE(tip.attachedControl(), b);
        // After the second create(), exactly one frame named balloon hangs under b and none under
        // a: the frame is moved, not copied.
        QCOMPARE(b->findChildren<QFrame*>(QStringLiteral("balloon")).size(), 1);
        QCOMPARE(a->findChildren<QFrame*>(QStringLiteral("balloon")).size(), 0);
        // Hovering the first control shows nothing any more.
        QCoreApplication::sendEvent(a, &hover);
        QVERIFY(!tip.balloon()->isVisible());
    }
};

QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
