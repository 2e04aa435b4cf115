#pragma once

#include <QWidget>

// The image view: the board's image at seven magnifications.
class CTarvoView : public QWidget {
    Q_OBJECT
public:
    explicit CTarvoView(QWidget* parent = nullptr);
    ~CTarvoView() override;

    // First update: starts the signal receiver and places the frame.
    void OnInitialUpdate();
};
