/*
 * Draws a progress bar whose fill is a row of vertical lines shading from green to black, kept as
 * a pixmap, with a caption label laid over it. setValue() turns a percentage into lines with
 * fillLines(), redraw() paints them into m_pic, and paintEvent() only copies that pixmap.
 * sizeLabel() keeps the label at a fixed height, centred vertically. The label lets mouse events
 * through, so a click anywhere on the bar emits clicked().
 */
#include "ui/textprogressbar.h"

#include "ui/layout.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
// 30 twips is 2 px and 255 twips 17 px; lines fall every 5 twips, so three lines share each pixel
// and the last drawn of them wins.
constexpr int LabelLeftTwips = 30;
constexpr int LabelHeightTwips = 255;
constexpr int LineStepTwips = 5;
} // namespace

TextProgressBar::TextProgressBar(QWidget* parent) : QWidget(parent), m_label(new QLabel(this)) {
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAutoFillBackground(false);
    QFont f(QStringLiteral("宋体"));
    f.setBold(true);
    f.setPointSizeF(9.75);
    m_label->setFont(f);
    m_label->move(layout::px(LabelLeftTwips), 0);
    sizeLabel();
}

QVector<TextProgressBar::Line> TextProgressBar::fillLines(int p, int widthTwips) {
    QVector<Line> lines;
    // Only the low 16 bits count, signed: 65636 becomes 100 and 32768 becomes -32768, which like
    // any negative value draws no line.
    p = qint16(p);
    if (p == 0 || widthTwips <= 0) return lines;
    // For p = 50 on a bar 1500 twips (100 px) wide, f = 750 and lines fall at x = 0, 5, …, 750,
    // 151 in all; the last has green lround(255 - 127.5) = 128.
    double f = double(p) * widthTwips / 100.0;
    if (f > widthTwips) f = widthTwips;
    for (int x = 0; x <= f; x += LineStepTwips) {
        const int green = int(std::lround(255.0 - 255.0 * x / widthTwips));
        lines.append({x, green});
    }
    return lines;
}

void TextProgressBar::setValue(int p) {
    // The lines are fixed at the current width; a later resize does not rescale them.
    m_lines = fillLines(p, width() * layout::TwipsPerPixel);
    redraw();
}

void TextProgressBar::redraw() {
    // An empty widget still gets a 1×1 pixmap, so the painter has a valid device.
    m_pic = QPixmap(size().isEmpty() ? QSize(1, 1) : size());
    m_pic.fill(palette().color(QPalette::Base));
    QPainter painter(&m_pic);
    for (const Line& line : m_lines) {
        painter.setPen(QColor(0, line.green, 0));
        const int x = layout::px(line.x);
        painter.drawLine(x, 0, x, height() - 1);
    }
    update();
}

QString TextProgressBar::caption() const {
    return m_label->text();
}

void TextProgressBar::setCaption(const QString& caption) {
    m_label->setText(caption);
    // adjustSize fits the width to the text; sizeLabel then sets the fixed height again.
    m_label->adjustSize();
    sizeLabel();
    setAccessibleName(caption);
}

void TextProgressBar::setTextColor(const QColor& color) {
    m_textColor = color;
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, color);
    m_label->setPalette(pal);
}

double TextProgressBar::fontSize() const {
    return m_label->font().pointSizeF();
}

void TextProgressBar::setFontSize(double points) {
    QFont f = m_label->font();
    f.setPointSizeF(points);
    m_label->setFont(f);
    // An empty caption has no size to fit; measuring it would load the face
    // for nothing (setCaption fits the label to its text).
    if (!m_label->text().isEmpty()) m_label->adjustSize();
    sizeLabel();
}

void TextProgressBar::setPointingCursor(bool on) {
    m_pointingCursor = on;
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TextProgressBar::sizeLabel() {
    const int h = layout::px(LabelHeightTwips);
    m_label->resize(m_label->width(), h);
    // For a bar 21 px high the 17-px label sits at top (21 - 17) / 2 = 2.
    m_label->move(layout::px(LabelLeftTwips), (height() - h) / 2);
}

void TextProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pic);
}

void TextProgressBar::resizeEvent(QResizeEvent*) {
    // The drawing area always covers the whole control; the fill is drawn
    // again at the new width the next time a value is set.
    redraw();
    sizeLabel();
}

void TextProgressBar::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the bar, after dragging off it, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
