// Keeps an index's catalog from making thumbnails for a scope: its thread
// is stopped before the scope's work reads the catalog's pictures, and
// started again however the scope ends, a throw too. A command that reads
// or rewrites pictures holds one, so the thread never reads or changes a
// picture's document at the same time.
#pragma once

#include "browser/index/QzXContactSheetDocument.h"

class QzCatalogSleep
{
public:
    explicit QzCatalogSleep(QzXContactSheetDocument* document) : document_(document) {
        if (document_) document_->SleepCatalog();
    }
    ~QzCatalogSleep() {
        if (document_) document_->WakeUpCatalog();
    }
    QzCatalogSleep(const QzCatalogSleep&) = delete;
    QzCatalogSleep& operator=(const QzCatalogSleep&) = delete;

private:
    QzXContactSheetDocument* document_;  // not owned; may be null
};
