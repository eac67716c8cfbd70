#pragma once

#include <QGroupBox>
#include <QMap>
#include <QString>
#include <QStringList>

class QPushButton;
class QSpinBox;

// The "查询节奏" page of the settings window: the least interval between two
// requests to each search engine (milliseconds, 0 for none) and how long an
// engine that answered with a block is left alone (minutes). Read from
// config.ini's [pacing] when the page is made, written there by its save
// button, after which every query goes by the new figures.
class PacingPage : public QGroupBox {
    Q_OBJECT
public:
    explicit PacingPage(QWidget* parent = nullptr);

    // The engine groups the page sets, in the order it lists them: those the
    // site overview, the PageRank and the keyword ranking ask.
    static QStringList engines();

    QSpinBox* intervalBox(const QString& engine) const { return m_intervals.value(engine); }
    QSpinBox* backOffBox() const { return m_backOff; }
    QPushButton* saveButton() const { return m_save; }

    void load();
    void save();

private:
    QMap<QString, QSpinBox*> m_intervals;
    QSpinBox* m_backOff = nullptr;
    QPushButton* m_save = nullptr;
};
