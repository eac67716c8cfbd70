#pragma once

#include <QColor>
#include <QCursor>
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
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color);
    double fontSize() const;
    void setFontSize(double points);
    void setMouseIcon(const QCursor& cursor);
    int mousePointer() const { return m_mousePointer; }
    // A cursor kind; 99 means the custom MouseIcon.
    void setMousePointer(int kind);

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
    QColor m_foreColor = Qt::black;
    QCursor m_mouseIcon;
    int m_mousePointer = 0;
};
