// The image control: shows a picture pixel for pixel at its own size and
// reports mouse presses in the picture's pixel coordinates.
#pragma once

#include <QImage>
#include <QWidget>

class FieldImage : public QWidget {
    Q_OBJECT

  public:
    explicit FieldImage(QWidget* parent = nullptr);

    // Takes the picture (no copy when moved in) and repaints.
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }

    QSize sizeHint() const override { return size(); }

  signals:
    void mouseDown(Qt::MouseButton button, int x, int y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QImage picture_;
};
