#include "tools/vqx/png_output.h"

#include <QImage>
#include <QImageWriter>
#include <QString>

namespace vqx::tool {

bool WritePng(platform::qt::ImageCanvas& picture, const std::string& path)
{
    const QImage image = picture.TakeImage();
    QImageWriter writer(QString::fromLocal8Bit(path.c_str()), "PNG");
    // Qt's PNG writer turns a quality of 80 to 89 into zlib level 1.
    writer.setQuality(85);
    return writer.write(image);
}

}  // namespace vqx::tool
