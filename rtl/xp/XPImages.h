#pragma once
// Images kept compressed in form data: the image list whose images are the "CompressedBitmap"
// property, and the bitmap whose form data is compressed.
#include "platform/vcl/ImgList.h"

class TXPImageList : public TImageList {
public:
    using TImageList::TImageList;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // Only "CompressedBitmap", and only when the list holds images.
    void DefineProperties(TFiler& filer) override;
    // The zlib data of the image-list stream; EReadError "Failed to read ImageList data from
    // stream" when it does not hold one.
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) override;
};

class TCompressedBitmap : public TBitmap {
public:
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    static TGraphicClass GraphicClassOf();
    TGraphicClass GraphicClass() const override { return GraphicClassOf(); }
    // The zlib data of a 32-bit length and a bitmap file.
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) override;
};
