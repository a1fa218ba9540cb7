// The library's exports: each hands out one interface, answering its bases too.
#include "tests/portalcache/PortalCacheTesting.h"

#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/XPImages.h"

namespace velmora::test {
namespace {

template <class I>
bool ExportAnswers(IUnknown* object) {
    ComPtr<I> found;
    return object->QueryInterface(I::IID, found.PutVoid()) == S_OK && found;
}

TEST(PortalExports, EachFillsItsInterface) {
    auto ulb = FromExport<IManualCache_ULB, TGetCacheULBProc>("GetCache_ULB");
    EXPECT_TRUE(ExportAnswers<IAutoCache_Abstract>(ulb.Get()));
    EXPECT_TRUE(ExportAnswers<IAutoCache_ULB>(ulb.Get()));
    EXPECT_TRUE(ExportAnswers<IManualCache_ULB>(ulb.Get()));
    EXPECT_FALSE(ExportAnswers<IManualCache_PRT>(ulb.Get()));
    auto prt = FromExport<IManualCache_PRT, TGetCachePRTProc>("GetCache_PRT");
    EXPECT_TRUE(ExportAnswers<IAutoCache_PRT>(prt.Get()));
    EXPECT_TRUE(ExportAnswers<IAutoCache_Abstract>(prt.Get()));
    auto fin = FromExport<IAutoCache_FIN, TGetCacheFINProc>("GetCache_FIN");
    EXPECT_TRUE(ExportAnswers<IAutoCache_Abstract>(fin.Get()));
    auto portal = FromExport<IPortal, TGetPortalProc>("GetPortal");
    EXPECT_TRUE(ExportAnswers<IPortal>(portal.Get()));
    EXPECT_EQ((FromExport<IManualCache_ULB, TGetCacheULBProc>("GetCache_ULB").Get()), ulb.Get()) << "one cache";
}

TEST(PortalExports, ANilOutPointerIsRefused) {
    EXPECT_EQ(PortalExport<TGetCacheULBProc>("GetCache_ULB")(nullptr), E_POINTER);
    EXPECT_EQ(PortalExport<TGetPortalProc>("GetPortal")(nullptr), E_POINTER);
}

// The library shares the platform with the module: loading it must leave the module's picture
// formats registered, or pictures would be made of the library's classes.
TEST(PortalExports, LoadingTheLibraryLeavesTheModulesPictureFormats) {
    ASSERT_EQ(TPicture::FindFileFormat("bmp"), TCompressedBitmap::GraphicClassOf());
    ASSERT_EQ(TPicture::FindFileFormat("img"), TAlphaBitmap::GraphicClassOf());
    ASSERT_NE(PortalLibrary(), nullptr);
    EXPECT_EQ(TPicture::FindFileFormat("bmp"), TCompressedBitmap::GraphicClassOf());
    EXPECT_EQ(TPicture::FindFileFormat("img"), TAlphaBitmap::GraphicClassOf());
}

}  // namespace
}  // namespace velmora::test
