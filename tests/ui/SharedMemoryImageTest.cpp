// Whether an image lies in shared memory: the window's fast path on X11
// hangs on it and falls back silently when it says no, so it is checked
// here on images whose memory is known.
#include <sys/mman.h>

#include <QtTest>

#include "SharedMemoryImage.h"

class SharedMemoryImageTest : public QObject {
    Q_OBJECT

  private slots:
    void tellsSharedFromPrivateMemory() {
        const QSize size(1080, 675);
        const std::size_t bytes = std::size_t(size.width()) * size.height() * 4;
        const auto map = [&](int flags) {
            void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags | MAP_ANONYMOUS, -1, 0);
            return p == MAP_FAILED ? nullptr : static_cast<uchar*>(p);
        };
        uchar* const shared = map(MAP_SHARED);
        uchar* const unshared = map(MAP_PRIVATE);
        QVERIFY(shared && unshared);
        QVERIFY(InSharedMemory(QImage(shared, size.width(), size.height(), QImage::Format_RGB32)));
        QVERIFY(
            !InSharedMemory(QImage(unshared, size.width(), size.height(), QImage::Format_RGB32)));
        QVERIFY(!InSharedMemory(QImage(size, QImage::Format_RGB32)));  // the heap
        // An image running past the end of its mapping is not wholly shared.
        QVERIFY(!InSharedMemory(
            QImage(shared + 4096, size.width(), size.height(), QImage::Format_RGB32)));
        QVERIFY(!InSharedMemory(QImage()));
        munmap(shared, bytes);
        munmap(unshared, bytes);
    }
};

QTEST_GUILESS_MAIN(SharedMemoryImageTest)
#include "SharedMemoryImageTest.moc"
