// Model files into mesh slots: OBJ and glTF 2.0 made here, what a loaded mesh tells, and the
// files that must leave an empty slot (damaged, over the limits, of another format, missing).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "fuzz/scene_fuzz.h"
#include "scene_fixture.h"

namespace kestrel::test {
namespace {

// A binary glTF around a JSON chunk.
std::string Glb(std::string json) {
    json.append((4 - json.size() % 4) % 4, ' ');
    auto little32 = [](size_t n) {
        std::string out;
        for (int i = 0; i < 4; ++i) out += char((n >> (8 * i)) & 255);
        return out;
    };
    return "glTF" + little32(2) + little32(20 + json.size()) + little32(json.size()) + "JSON" + json;
}

class MeshLoading : public ::testing::Test {
protected:
    void SetUp() override { StartScene(); }
    void TearDown() override { ReleaseScene(); }
    double Load(const std::string& name, const std::string& content, double mesh = 0) {
        WriteFile(dir.File(name), content);
        return LoadMesh(dir.File(name).c_str(), mesh);
    }
    static void ExpectBounds(double mesh, Vec3 low, Vec3 high) {
        double b[6];
        GetMeshBounds(mesh, b[0], b[1], b[2], b[3], b[4], b[5]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b[i], low[size_t(i)], 1e-5) << "min " << i;
            EXPECT_NEAR(b[i + 3], high[size_t(i)], 1e-5) << "max " << i;
        }
    }
    TempTmpdir dir;
};

TEST_F(MeshLoading, ObjAndGltfModelsTellTheirSizeTrianglesAndBounds) {
    ASSERT_EQ(Load("box.obj", BoxObj(2, 3, 4)), 1);
    EXPECT_EQ(GetMeshTriangles(0), 12);
    double w = 0, h = 0, d = 0;
    GetMeshSize(0, w, h, d);
    EXPECT_NEAR(w, 2, 1e-5);
    EXPECT_NEAR(h, 3, 1e-5);
    EXPECT_NEAR(d, 4, 1e-5);
    ExpectBounds(0, {-1, -1.5, -2}, {1, 1.5, 2});

    ASSERT_EQ(Load("quad.gltf", QuadGltf(), 1023), 1);
    EXPECT_EQ(GetMeshTriangles(1023), 2);
    ExpectBounds(1023, {-1, -1, 0}, {1, 1, 0});

    // A four-sided face without normals: split in two, normals made facing +z.
    ASSERT_EQ(Load("face.obj", "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nf 1 2 3 4\n", 5), 1);
    EXPECT_EQ(GetMeshTriangles(5), 2);
    const Mesh& face = Scene().meshes[5];
    ASSERT_FALSE(face.normals.empty());
    EXPECT_NEAR(face.normals[2], 1, 1e-5);
}

TEST_F(MeshLoading, EmptyAndOutOfRangeSlotsAnswerZero) {
    double w = 1, h = 1, d = 1;
    GetMeshSize(7, w, h, d);
    EXPECT_EQ(w + h + d, 0);
    EXPECT_EQ(GetMeshTriangles(7), 0);
    for (double slot : {-1.0, double(kMeshSlots), std::nan(""), 1e300}) {
        EXPECT_EQ(Load("box.obj", BoxObj(), slot), 0) << slot;
        EXPECT_EQ(GetMeshTriangles(slot), 0) << slot;
    }
    ASSERT_EQ(Load("box.obj", BoxObj(), 7), 1);
    ClearMesh(7);
    EXPECT_EQ(GetMeshTriangles(7), 0);
    // After the ending there are no slots at all.
    ASSERT_EQ(Load("box.obj", BoxObj(), 7), 1);
    PlaceObject(1, 7, 0, 0, 0);
    ReleaseScene();
    EXPECT_EQ(GetMeshTriangles(7), 0);
    EXPECT_EQ(Load("box.obj", BoxObj(), 7), 0);
    EXPECT_EQ(CastRay(1, 0, 0, 5, 0, 0, -1), -1);
}

TEST_F(MeshLoading, BadFilesLeaveAnEmptySlotAndALogLine) {
    struct BadFile {
        const char* name;
        std::string content;
    };
    std::string quad = QuadGltf();
    const BadFile cases[] = {
        {"empty.obj", ""},
        {"noise.obj", std::string("\x00\xff\x13\x37garbage\x01", 12)},
        {"indices.obj", "v 0 0 0\nv 1 0 0\nf 1 2 9\n"},
        {"lines.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2 3\n"},
        {"points.obj", "v 0 0 0\np 1\n"},
        {"infinite.obj", "v 1e999 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"},
        {"cut.gltf", quad.substr(0, quad.size() / 2)},
        {"short_buffer.gltf", std::string(quad).replace(quad.find("\"count\":4"), 9, "\"count\":400000")},
        {"old.gltf", R"({"asset":{"version":"1.0"},"meshes":{}})"},
        // Nesting that overflows the importer's recursive JSON parser, bare and in a .glb.
        {"deep.gltf", R"({"asset":{"version":"2.0"},"x":)" + std::string(500000, '[')},
        {"deep.glb", Glb(std::string(500000, '{'))},
        // A binary glTF whose JSON chunk claims 2 GB (the importer would allocate it).
        {"huge_chunk.glb", Glb(quad).replace(12, 4, std::string("\0\0\0\x80", 4))},
        // A byte that is not base64 in a data URI (the importer would leak its decoded block).
        {"not_base64.gltf", std::string(quad).replace(quad.find("base64,") + 20, 2, "\xbb\xb6")},
        {"box.stl", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                    "endloop\nendfacet\nendsolid s\n"},  // a format the importer knows but we do not take
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        ASSERT_EQ(Load("good.obj", BoxObj(), 3), 1);
        std::remove(dir.File("ErrorLog.txt").c_str());
        EXPECT_EQ(Load(bad.name, bad.content, 3), 0);
        EXPECT_EQ(GetMeshTriangles(3), 0);
        EXPECT_NE(ReadFile(dir.File("ErrorLog.txt")).find(bad.name), std::string::npos);
    }
    std::remove(dir.File("ErrorLog.txt").c_str());
    EXPECT_EQ(LoadMesh(dir.File("absent.obj").c_str(), 3), 0);
    EXPECT_NE(ReadFile(dir.File("ErrorLog.txt")).find("absent.obj"), std::string::npos);
}

TEST_F(MeshLoading, ATextureThatCannotBeUsedLeavesTheMeshUntextured) {
    struct TextureCase {
        const char* what;
        std::string file;  // written as skin.png; empty: not written
    };
    const TextureCase cases[] = {
        {"usable", PngFile(2, 1, {0xFF0000FF, 0x00FF00FF})},
        {"too wide", PngFile(kMaxMeshTextureSide + 1, 1, std::vector<uint32_t>(kMaxMeshTextureSide + 1, 0xFFFFFFFF))},
        {"damaged", "\x89PNG\r\n\x1a\n broken"},
        {"missing", ""},
    };
    WriteFile(dir.File("quad.mtl"), "newmtl skin\nmap_Kd skin.png\n");
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(dir.File("skin.png").c_str());
        if (!c.file.empty()) WriteFile(dir.File("skin.png"), c.file);
        ASSERT_EQ(Load("quad.obj", QuadObj("quad.mtl")), 1);
        EXPECT_EQ(Scene().meshes[0].picture.width, c.file == cases[0].file ? 2 : 0);
    }
}

// The fuzzers' corpora: every input that once found a fault keeps the import's invariants.
TEST(SceneFuzzCorpus, EveryInputKeepsTheInvariants) {
    for (const char* kind : {"obj", "gltf"}) {
        std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/fuzz/corpus" / kind;
        size_t inputs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string bytes = ReadFile(entry.path().string());
            EXPECT_TRUE(fuzz::ModelInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
                << entry.path();
            ++inputs;
        }
        EXPECT_GT(inputs, 0u) << kind;
    }
}

}  // namespace
}  // namespace kestrel::test
