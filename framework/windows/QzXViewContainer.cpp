/*
 * Keeps one client widget as a child stretched over the pane, fitted when SetClient takes it and
 * again at each resize.
 */
#include "framework/windows/QzXViewContainer.h"

#include <QResizeEvent>

QzXViewContainer::QzXViewContainer(QWidget* parent) : QWidget(parent) {}

void QzXViewContainer::SetClient(QWidget* client) {
    if (m_client == client) return;
    if (m_client) {
        m_client->hide();
        m_client->setParent(nullptr);
    }
    m_client = client;
    if (!client) return;
    client->setParent(this);
    CoverPane();
}

void QzXViewContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CoverPane();
}

void QzXViewContainer::CoverPane() {
    if (!m_client) return;
    m_client->setGeometry(rect());
    m_client->raise();
    // Qt hides a widget when its parent changes, so it must be shown again.
    m_client->show();
}
