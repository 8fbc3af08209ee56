/*
 * Checks a drop for one local file that is not a folder, and classifies a file as RLE or not from
 * the text at its start.
 */
#include "FileDrop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <string>

#include "FileIo.h"
#include "PatternText.h"

namespace filedrop {

QString DroppableFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
    const QString path = urls.first().toLocalFile();
    const QFileInfo file(path);
    return file.exists() && !file.isDir() ? file.absoluteFilePath() : QString();
}

bool HoldsRle(const std::filesystem::path& path) {
    // Far more than the comments before any header there is.
    constexpr std::size_t HeadBytes = 64 * 1024;
    life::InputFile file(path);
    std::string head(HeadBytes, '\0');
    std::size_t filled = 0;
    // Read may return fewer bytes than asked, so it loops until the buffer is full or Read returns
    // zero at end of file; a 10-byte file leaves filled at 10.
    while (filled < head.size()) {
        const std::size_t count =
            file.Read(reinterpret_cast<unsigned char*>(head.data()) + filled, head.size() - filled);
        if (count == 0) break;
        filled += count;
    }
    // Trims the unread zero bytes so KindOf sees only the file's content.
    head.resize(filled);
    return patterntext::KindOf(head) == patterntext::Kind::Rle;
}

}  // namespace filedrop
