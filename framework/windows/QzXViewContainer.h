// The pane of the main window's splitter that holds the MDI area: the area
// becomes its child and always covers the whole pane, so the index and image
// windows open beside the folder trees, inside the pane, whatever size the
// splitter gives it.
#pragma once

#include <QPointer>
#include <QWidget>

class QzXViewContainer : public QWidget
{
    Q_OBJECT
public:
    explicit QzXViewContainer(QWidget* parent = nullptr);

    // Takes the widget as its child, shown over the whole pane. A client set
    // before is given back to no parent (hidden), not deleted.
    void SetClient(QWidget* client);
    QWidget* GetClient() const { return m_client; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CoverPane();

    QPointer<QWidget> m_client;
};
