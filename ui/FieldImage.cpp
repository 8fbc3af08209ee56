#include "FieldImage.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

FieldImage::FieldImage(QWidget* parent) : QWidget(parent) {
    // The picture covers the whole control: nothing underneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FieldImage::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void FieldImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), picture_, area);
}

void FieldImage::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseDown(event->button(), qFloor(p.x()), qFloor(p.y()));
}

void FieldImage::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseMove(event->buttons(), qFloor(p.x()), qFloor(p.y()));
}

void FieldImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseUp(event->button(), qFloor(p.x()), qFloor(p.y()));
}

bool FieldImage::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Hide:
        case QEvent::WindowBlocked:
        case QEvent::WindowDeactivate:
            emit mouseGrabLost();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

QRect FieldImage::shownPart() const {
    return visibleRegion().boundingRect() & rect();
}
