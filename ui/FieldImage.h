// The image control: shows a picture pixel for pixel at its own size and
// reports the mouse in the picture's pixel coordinates.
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

    // The part of the picture now in view, not scrolled away or clipped by
    // the scrolling area, in the picture's pixel coordinates.
    QRect shownPart() const;

  signals:
    void mouseDown(Qt::MouseButton button, int x, int y);
    // Moves while a button is held and releases, in the same coordinates as
    // mouseDown; positions may lie off the picture.
    void mouseMove(Qt::MouseButtons buttons, int x, int y);
    void mouseUp(Qt::MouseButton button, int x, int y);
    // The pointer went elsewhere without a release: the control was hidden,
    // a modal window came up or another window took over.
    void mouseGrabLost();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QImage picture_;
};
