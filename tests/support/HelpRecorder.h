#pragma once

#include "HelpRouter.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <initializer_list>
#include <memory>

// The console's help router over a folder with the contents, the index and
// the given topics, watching the application as the main window's does and
// keeping the file names of the pages it was asked to show.
struct HelpRecorder {
    explicit HelpRecorder(std::initializer_list<int> topics)
    {
        QStringList pages{QStringLiteral("index.html"), QStringLiteral("keywords.html")};
        for (int topic : topics)
            pages << QStringLiteral("topic%1.html").arg(topic);
        for (const QString &page : pages) {
            QFile file(dir.filePath(page));
            if (file.open(QIODevice::WriteOnly))
                file.write("<html></html>");
        }
        router = std::make_unique<HelpRouter>(dir.filePath(QStringLiteral("index.html")));
        router->setShowsWindow(false);
        QObject::connect(router.get(), &HelpRouter::pageOpened, [this](const QUrl &page) { shown << page.fileName(); });
        router->watchApplication();
    }

    QTemporaryDir dir;
    std::unique_ptr<HelpRouter> router;
    QStringList shown;
};
