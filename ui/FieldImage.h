// The image control: shows the field picture and reports the mouse in
// the picture's pixel coordinates.
//
// At a device pixel ratio of 1 the picture is shown pixel for pixel at the
// control's own coordinates. At any other ratio each picture pixel becomes a
// whole k x k block of device pixels, k the whole part of the ratio (at least
// 1), so that no outline comes out thicker than another. Picture pixel
// (Anchor, Anchor) then starts on the device pixel nearest to that point of
// the control, and the control is sized to hold the picture from there.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "FieldPicture.h"

class FieldImage : public QWidget {
    Q_OBJECT

  public:
    // The first picture pixel in view when the control is placed at
    // (-Anchor, -Anchor) in its scrolled area.
    static constexpr int Anchor = 8;

    explicit FieldImage(QWidget* parent = nullptr);

    // Takes the picture (no copy when moved in) and repaints.
    void setPicture(QImage picture);
    // Shows `field` as `painter` draws it. After a field shown this way by
    // the same painter, only the tiles whose content changed are painted
    // again into the picture kept here, and only they are handed on to the
    // screen: a field that did not change costs nothing. Tiles out of view
    // are painted once they come into view, or when the picture is asked for.
    void showField(const life::TCellField& field, const fieldpicture::LiveCellPainter& painter);
    // The whole picture, up to date.
    const QImage& picture() const;

    // The size, in the control's coordinates, that shows a picture of
    // `pictureSize` pixels whole at the present ratio.
    QSize sizeFor(QSize pictureSize) const;

    // The picture pixel under a position in the control's coordinates; it
    // lies off the picture when the position does.
    QPoint picturePixelAt(QPointF position) const;

    QSize sizeHint() const override { return size(); }

    // The platform's drag distance, in picture pixels at the present ratio:
    // a press that moves less is a click.
    int dragDistance() const;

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
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Paints the tiles meeting `area` (in picture pixels) that lag behind the field.
    QRegion catchUp(const QRect& area) const;
    // The picture pixels that `area` of the control shows.
    QRect picturePart(const QRect& area) const;
    // Copies `region` of the picture (at ratio 1) straight into the window's
    // backing store and hands it to the display, where that is known to be
    // sound; false where it is not, and the region is to be repainted.
    bool paintStraight(const QRegion& region);

    mutable QImage picture_;
    // The field picture_ is to show and the painter it comes from, when
    // showField made it; what each of its tiles shows now.
    std::optional<life::TCellField> shownField_;
    const fieldpicture::LiveCellPainter* shownBy_ = nullptr;
    mutable fieldpicture::LiveCellPainter::TileContents tiles_;
    // The part of the picture known to show shownField_; tiles elsewhere
    // may show an earlier field.
    mutable QRect current_;
    // For paintStraight: the backing store pixels last looked at, whether
    // they are shared with the display server, and where the control lay
    // in them; cleared when an ancestor moves, as a scroll does.
    struct Straight {
        const uchar* bits = nullptr;
        qsizetype bytes = 0;
        QPoint at;
        bool shared = false;
    };
    std::optional<Straight> straight_;
    QPointer<QWidget> watchedFrom_;  // the parent whose ancestors are watched
};
