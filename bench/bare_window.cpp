// The start-up baseline: a bare Qt window with six tabs showing the program's
// Chinese captions in the program's font, ended at its first paint.
#include "firstpaint.h"

#include <QMainWindow>
#include <QTabWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(9);
    QApplication::setFont(f);
    QMainWindow w;
    auto* tabs = new QTabWidget(&w);
    for (const char* caption : {"收录/排名/PR", "IP/手机号归属", "友情链接查询", "网站优化分析",
                                "关键词排名查询", "超级转换工具"})
        tabs->addTab(new QWidget, QString::fromUtf8(caption));
    w.setCentralWidget(tabs);
    w.setWindowTitle(QStringLiteral("洛岑网络工具箱"));
    w.resize(800, 600);
    w.show();
    FirstPaintExit exit(&w);
    return app.exec();
}
