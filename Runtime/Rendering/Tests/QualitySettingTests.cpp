#include "Runtime/Rendering/Settings/QualitySetting.h"

#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// A stored record of the given version holding a name, a stored vSyncCount and, when asked, syncToVBL.
convertingtest::StoredObject StoredVSyncRecord(uint16_t version, int32_t vSyncCount, bool withFlag, bool flag)
{
    convertingtest::StoredObject stored("Base", "QualitySetting");
    stored.tree.Node(stored.tree.Root()).version = version;
    stored.AddString(0, "name");
    stored.PutString("Old");
    stored.AddInts({{"vSyncCount", vSyncCount}});
    if (withFlag)
    {
        stored.Add(0, "syncToVBL", "bool", 1, kTypeTreeAlignBytes);
        stored.Put(uint8_t(flag ? 1 : 0));
        stored.Pad4();
    }
    return stored;
}
} // namespace

TEST(QualitySetting, TheDefaultRecordIsTheLowestLevel)
{
    QualitySetting record;
    EXPECT_EQ(record.name, "Very Low");
    EXPECT_EQ(record.shadowProjection, 1);
    EXPECT_EQ(std::bit_cast<uint32_t>(record.shadowCascade2Split), 0x3EAAAAABu);
    EXPECT_EQ(std::bit_cast<uint32_t>(record.shadowCascade4Split.x), 0x3D888889u);
    EXPECT_EQ(std::bit_cast<uint32_t>(record.shadowCascade4Split.y), 0x3E4CCCCDu);
    EXPECT_EQ(std::bit_cast<uint32_t>(record.shadowCascade4Split.z), 0x3EEEEEEFu);
    EXPECT_EQ(record.lodBias, 0.3f);
    EXPECT_EQ(record.particleRaycastBudget, 4);
    EXPECT_EQ(record.asyncUploadTimeSlice, 2);
    EXPECT_EQ(record.asyncUploadBufferSize, 4);
    EXPECT_EQ(record.resolutionScalingFixedDPIFactor, 1.0f);
}

TEST(QualitySetting, TheSixDefaultLevels)
{
    QualitySetting levels[QualitySetting::kDefaultLevelCount];
    levels[2].shadowProjection = 0;
    BuildDefaultQualityLevels(levels);
    const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    const int32_t cascades[] = {1, 1, 1, 2, 2, 4};
    const int32_t budgets[] = {4, 16, 64, 256, 1024, 4096};
    const float lodBiases[] = {0.3f, 0.4f, 0.7f, 1.0f, 1.5f, 2.0f};
    const int32_t antiAliasing[] = {0, 0, 0, 0, 2, 2};
    for (int i = 0; i < QualitySetting::kDefaultLevelCount; ++i)
    {
        EXPECT_EQ(levels[i].name, names[i]) << i;
        EXPECT_EQ(levels[i].pixelLightCount, i == 0 ? 0 : i - 1) << i;
        EXPECT_EQ(levels[i].shadowCascades, cascades[i]) << i;
        EXPECT_EQ(levels[i].particleRaycastBudget, budgets[i]) << i;
        EXPECT_EQ(levels[i].lodBias, lodBiases[i]) << i;
        EXPECT_EQ(levels[i].antiAliasing, antiAliasing[i]) << i;
        EXPECT_EQ(levels[i].textureQuality, i == 0 ? 1 : 0) << i;
        // Fields outside the table keep the default record's values.
        EXPECT_EQ(levels[i].shadowProjection, 1) << i;
        EXPECT_EQ(levels[i].shadowNearPlaneOffset, 3.0f) << i;
        EXPECT_EQ(levels[i].maximumLODLevel, 0) << i;
    }
    const QualitySetting& high = levels[3];
    EXPECT_FALSE(high.softParticles);
    EXPECT_TRUE(high.softVegetation);
    EXPECT_TRUE(high.realtimeReflectionProbes);
    EXPECT_TRUE(high.billboardsFaceCameraPosition);
    EXPECT_TRUE(levels[4].softParticles);
    EXPECT_EQ(levels[2].shadows, 1);
    EXPECT_EQ(levels[2].vSyncCount, 1);
    EXPECT_EQ(levels[5].shadowDistance, 150.0f);
}

TEST(QualitySetting, ConsistencyKeepsEveryRuledFieldInRange)
{
    struct Case
    {
        int32_t value;
        int32_t antiAliasing;
        int32_t cascadesAndWeights;
    };
    const Case cases[] = {{-3, 0, 1}, {0, 0, 1}, {1, 0, 1}, {2, 2, 2}, {3, 2, 2},
                          {4, 4, 4},  {7, 4, 4}, {8, 8, 4}, {9, 8, 4}};
    for (const Case& c : cases)
    {
        QualitySetting record;
        record.antiAliasing = c.value;
        record.shadowCascades = c.value;
        record.blendWeights = c.value;
        record.CheckConsistency();
        EXPECT_EQ(record.antiAliasing, c.antiAliasing) << c.value;
        EXPECT_EQ(record.shadowCascades, c.cascadesAndWeights) << c.value;
        EXPECT_EQ(record.blendWeights, c.cascadesAndWeights) << c.value;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float biases[][2] = {{0.01f, 0.01f}, {0.0f, 0.01f}, {nan, 0.01f}, {-4.0f, 0.01f}, {0.02f, 0.02f}};
    for (const auto& bias : biases)
    {
        QualitySetting record;
        record.lodBias = bias[0];
        record.CheckConsistency();
        EXPECT_EQ(record.lodBias, bias[1]) << bias[0];
    }

    QualitySetting record;
    record.pixelLightCount = -1;
    record.shadows = 5;
    record.shadowResolution = -2;
    record.shadowProjection = 3;
    record.shadowDistance = -1.0f;
    record.shadowNearPlaneOffset = -2.0f;
    record.textureQuality = 11;
    record.anisotropicTextures = 3;
    record.vSyncCount = 3;
    record.maximumLODLevel = 8;
    record.particleRaycastBudget = -5;
    record.CheckConsistency();
    EXPECT_EQ(record.pixelLightCount, 0);
    EXPECT_EQ(record.shadows, 2);
    EXPECT_EQ(record.shadowResolution, 0);
    EXPECT_EQ(record.shadowProjection, 1);
    EXPECT_EQ(record.shadowDistance, 0.0f);
    EXPECT_EQ(record.shadowNearPlaneOffset, 0.0f);
    EXPECT_EQ(record.textureQuality, 10);
    EXPECT_EQ(record.anisotropicTextures, 2);
    EXPECT_EQ(record.vSyncCount, 2);
    EXPECT_EQ(record.maximumLODLevel, 7);
    // Not ruled.
    EXPECT_EQ(record.particleRaycastBudget, -5);
}

TEST(QualitySetting, TheStoredRecordIs96BytesAfterThePaddedNameAndReadsBack)
{
    QualitySetting levels[QualitySetting::kDefaultLevelCount];
    BuildDefaultQualityLevels(levels);
    QualitySetting& written = levels[4];
    written.maximumLODLevel = 3;
    written.resolutionScalingFixedDPIFactor = 2.5f;
    std::vector<uint8_t> bytes = transfertest::WriteBytes(written);
    // "Very High": length word and 9 characters padded to 12.
    ASSERT_EQ(bytes.size(), 4u + 12u + 96u);
    EXPECT_EQ(At<int32_t>(bytes, 0), 9);
    const size_t base = 16;
    EXPECT_EQ(At<int32_t>(bytes, base + 0), 3);    // pixelLightCount
    EXPECT_EQ(At<float>(bytes, base + 20), 70.0f); // shadowDistance
    EXPECT_EQ(At<int32_t>(bytes, base + 60), 2);   // antiAliasing
    EXPECT_EQ(bytes[base + 64], 1);                // softParticles
    EXPECT_EQ(At<int32_t>(bytes, base + 68), 1);   // vSyncCount after the flags
    EXPECT_EQ(At<float>(bytes, base + 72), 1.5f);  // lodBias
    EXPECT_EQ(At<int32_t>(bytes, base + 76), 3);   // maximumLODLevel
    EXPECT_EQ(At<float>(bytes, base + 92), 2.5f);  // resolutionScalingFixedDPIFactor

    QualitySetting read;
    ASSERT_EQ(transfertest::ReadBytes(bytes, read), int64_t(bytes.size()));
    EXPECT_EQ(read.name, "Very High");
    EXPECT_EQ(read.particleRaycastBudget, 1024);
    EXPECT_EQ(read.shadowCascade4Split.z, written.shadowCascade4Split.z);
    EXPECT_EQ(transfertest::WriteBytes(read), bytes);
}

TEST(QualitySetting, OldRecordsTakeVerticalSyncFromTheirFlag)
{
    struct Case
    {
        uint16_t version;
        bool withFlag;
        bool flag;
        int32_t expected;
    };
    const Case cases[] = {
        {1, true, true, 1}, {1, true, false, 0}, {1, false, false, 2}, {2, true, true, 2}, {2, true, false, 2}};
    for (const Case& c : cases)
    {
        convertingtest::StoredObject stored = StoredVSyncRecord(c.version, 2, c.withFlag, c.flag);
        QualitySetting record;
        {
            convertingtest::OpenedReader opened(stored);
            opened.reader.Transfer(record, "Base");
            ASSERT_FALSE(opened.reader.HasError());
        }
        EXPECT_EQ(record.vSyncCount, c.expected) << c.version << c.withFlag << c.flag;
        EXPECT_EQ(record.name, "Old");
        // Fields the stored record lacks keep the new record's values.
        EXPECT_EQ(record.lodBias, 0.3f);
        EXPECT_EQ(record.particleRaycastBudget, 4);
    }
}
