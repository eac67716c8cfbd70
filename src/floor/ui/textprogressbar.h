#pragma once

#include <QColor>
#include <QPixmap>
#include <QVector>
#include <QWidget>

class QLabel;

// A text progress bar: a fill of vertical lines running from bright green at
// the left edge towards black at the right edge of the full bar, with a
// caption label on top that is independent of the fill.
class TextProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TextProgressBar(QWidget* parent = nullptr);

    // One line of the fill: its x position in twips (layout::px gives the
    // pixel) and its green.
    struct Line {
        int x;
        int green;
    };
    // The lines that value = p draws on a bar widthTwips wide.
    static QVector<Line> fillLines(int p, int widthTwips);

    // Fill in per cent (a 16-bit whole number); 0 or less clears, above 100 is full.
    void setValue(int p);
    // The lines now drawn (empty after value 0).
    const QVector<Line>& drawnLines() const { return m_lines; }

    QString caption() const;
    void setCaption(const QString& caption);
    // The caption's colour.
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    double fontSize() const;
    void setFontSize(double points);
    // Shows the pointing hand over the bar, for a bar that opens something
    // when clicked; off gives the default arrow back.
    void setPointingCursor(bool on);
    bool hasPointingCursor() const { return m_pointingCursor; }

    // Re-centres the caption label vertically.
    void sizeLabel();

    QLabel* label() const { return m_label; }
    // The retained drawing of the fill.
    const QPixmap& picture() const { return m_pic; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void redraw();

    QLabel* m_label;
    QPixmap m_pic;
    QVector<Line> m_lines;
    QColor m_textColor = Qt::black;
    bool m_pointingCursor = false;
};
