/*
 * Chooses a window's icon by its resource name from a table of built-in PNG pictures. The name
 * selects one of two prefixes, and each picture under that prefix which decodes is added to the
 * icon. If none does, drawn() paints replacements.
 */
#include "runtime/ui/qt/qt_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <string_view>

namespace rt::ui::qt {

namespace {

// A stand-in: a yellow bell for the program, a white clock face for the wait.
QPixmap drawn(bool clock, int size) {
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The line thickens with the picture: 1.5 pixels at size 16, 3.5 at 48.
    g.setPen(QPen(Qt::black, size / 16.0 + 0.5));
    const double s = size;
    if (clock) {
        g.setBrush(Qt::white);
        g.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
        g.drawLine(QPointF(s / 2, s / 2), QPointF(s / 2, s * 0.22));
        g.drawLine(QPointF(s / 2, s / 2), QPointF(s * 0.72, s / 2));
    } else {
        g.setBrush(QColor(240, 190, 40));
        QPainterPath bell;
        bell.moveTo(s * 0.5, s * 0.1);
        bell.cubicTo(s * 0.2, s * 0.1, s * 0.25, s * 0.6, s * 0.12, s * 0.78);
        bell.lineTo(s * 0.88, s * 0.78);
        bell.cubicTo(s * 0.75, s * 0.6, s * 0.8, s * 0.1, s * 0.5, s * 0.1);
        g.drawPath(bell);
        g.drawEllipse(QRectF(s * 0.42, s * 0.78, s * 0.16, s * 0.14));
    }
    return p;
}

}  // namespace

QIcon window_icon(const std::string& resource) {
    // A window without a resource name gets a null icon, not the drawn bell.
    if (resource.empty()) return {};
    const bool clock = resource == "RAPPELETTE_ATTENTE";
    const std::string_view prefix = clock ? "attente-" : "ravelot-";
    QIcon icon;
    for (std::size_t i = 0; i < kIconPictureCount; ++i) {
        const IconPicture& p = kIconPictures[i];
        // The pictures of one prefix are the same icon in several sizes as far as QIcon is
        // concerned: it picks the nearest for each use.
        if (std::string_view(p.name).substr(0, prefix.size()) != prefix) continue;
        QPixmap pm;
        if (pm.loadFromData(p.data, static_cast<uint>(p.size), "PNG")) icon.addPixmap(pm);
    }
    if (icon.isNull()) {
        for (int size : {16, 32, 48}) icon.addPixmap(drawn(clock, size));
    }
    return icon;
}

}  // namespace rt::ui::qt
