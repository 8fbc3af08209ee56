#include "SharedMemoryImage.h"

#include <QFile>
#include <cstdint>

bool InSharedMemory(const QImage& image) {
#ifdef __linux__
    if (image.isNull()) return false;
    const auto first = reinterpret_cast<std::uintptr_t>(image.constBits());
    const auto past = first + static_cast<std::uintptr_t>(image.sizeInBytes());
    // The kernel's own list of this process's mappings: "start-end perms ...",
    // the fourth letter of perms 's' for shared, 'p' for private. Its size
    // reads as 0, so it is read until a line comes empty, not to its size.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    for (QByteArray line = maps.readLine(); !line.isEmpty(); line = maps.readLine()) {
        const QList<QByteArray> fields = line.split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        const QByteArray perms = fields.value(1);
        if (range.size() != 2 || perms.size() != 4) continue;
        bool ok = false, okEnd = false;
        const std::uintptr_t start = range.value(0).toULongLong(&ok, 16);
        const std::uintptr_t end = range.value(1).toULongLong(&okEnd, 16);
        if (!ok || !okEnd || first < start || first >= end) continue;
        return past <= end && perms[3] == 's';
    }
    return false;
#else
    (void)image;
    return false;
#endif
}
