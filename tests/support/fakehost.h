#pragma once

#include "net/transferslot.h"
#include "services/pagerank.h"
#include "ui/toolhost.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// A host for panel tests: the address is whatever the test sets, the site
// slots are real, and what a panel asks of the window is recorded.
class FakeHost : public ToolHost {
public:
    FakeHost() : siteSlotGroup(QStringLiteral("Inet1"), 1, 22) {}

    QString address;
    net::SlotGroup siteSlotGroup;
    site::PageRankClient pageRankClient;
    QWidget window;

    struct Balloon {
        QPointer<QWidget> control;
        QString title;
        QString text;
    };
    Balloon lastBalloon;
    int balloons = 0;
    int runtimeRequests = 0;
    int addressReloads = 0;
    QStringList opened; // addresses the panels asked to open in the browser

    QString addressText() const override { return address; }
    net::SlotGroup* siteSlots() const override {
        return const_cast<net::SlotGroup*>(&siteSlotGroup);
    }
    void showBalloon(QWidget* control, const QString& title, const QString& text) override {
        lastBalloon = {control, title, text};
        ++balloons;
    }
    site::PageRankClient* pageRank() override { return &pageRankClient; }
    void requestRuntimeDownload() override { ++runtimeRequests; }
    void reloadAddresses() override { ++addressReloads; }
    void openAddress(const QString& address) override { opened << address; }
    QWidget* hostWindow() override { return &window; }
};
