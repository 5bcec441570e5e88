// Files written as they are made: a model file many stream windows long is
// the same file the in-memory writer makes, in both forms; a writer that
// gives up, steps back past what went to the file, or meets the write
// limit leaves no file and no temporary behind; a save is a replacement as
// every output is (no link beside it followed, the old mode kept).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

class StreamFile : public dk_test::Dk_Test {
 protected:
  // The files in the scratch folder (a left temporary shows here).
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : dk_test::fs::directory_iterator(scratch_)) names.push_back(e.path().filename().string());
    return names;
  }
};

// A strip of quads with normals and texture coordinates: about 100 bytes a
// quad in the binary form.
DK_Model* strip(int quads) {
  DK_Model* m = DK_modelAllocate();
  m->name = dk_strdup("strip");
  m->type = DK_MODEL_MESH;
  DK_Mesh* mesh = DK_meshAllocate();
  mesh->nbVertices = 2 * (quads + 1);
  mesh->vertices = DK_vertexAllocate(mesh->nbVertices);
  for (int i = 0; i < mesh->nbVertices; ++i) {
    mesh->vertices[i].position[0] = static_cast<float>(i / 2);
    mesh->vertices[i].position[1] = static_cast<float>(i % 2);
  }
  mesh->nbPolygons = quads;
  mesh->polygons = DK_polygonAllocate(quads);
  for (int q = 0; q < quads; ++q) {
    DK_polygonInitializeVertex(&mesh->polygons[q], 4, 2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1);
    for (int i = 0; i < 4; ++i) {
      mesh->polygons[q].nodes[i].normal[2] = 1.0f;
      mesh->polygons[q].nodes[i].uTxt = static_cast<float>(q) / quads;
    }
  }
  m->definition = mesh;
  return m;
}

TEST_F(StreamFile, LargeModelFilesMatchTheInMemoryWriter) {
  DK_Model* root = strip(30000);
  DK_Stream binary, ascii;
  ASSERT_EQ(DK_fdmodelWriteBinaryFile(&binary, root), 1);
  ASSERT_EQ(DK_modelWriteAsciiStream(&ascii, root), 1);
  ASSERT_GT(binary.bytes.size(), std::size_t{2} << 20);  // a few windows
  ASSERT_EQ(DK_modelWriteFile(path("b").c_str(), root, 1), 1);
  ASSERT_EQ(DK_modelWriteFile(path("t").c_str(), root, 0), 1);
  EXPECT_TRUE(dk_test::read_file(path("b.hrc")) == binary.bytes);
  EXPECT_TRUE(dk_test::read_file(path("t.hrc")) == ascii.bytes);
  DK_Model* back = DK_modelReadFile(path("b").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(static_cast<DK_Mesh*>(back->definition)->nbPolygons, 30000);
  EXPECT_EQ(files().size(), 2u);
  DK_modelDispose(&back);
  DK_modelDispose(&root);
}

TEST_F(StreamFile, WritesThatCannotStandLeaveNoFile) {
  const std::vector<char> block(700000, 'x');
  const std::string target = path("kept.bin");
  { std::ofstream(target) << "old"; }
  // Given up: nothing committed.
  {
    DK_StreamFile file(target.c_str());
    ASSERT_TRUE(file.opened());
    for (int i = 0; i < 4; ++i) dk_write(file.stream(), block.data(), block.size());
  }
  // A length filled in behind bytes the file already has.
  {
    DK_StreamFile file(target.c_str());
    DK_Stream* s = file.stream();
    const std::size_t mark = dk_tell(s);
    dk_write(s, "\0\0\0\0", 4);
    for (int i = 0; i < 4; ++i) dk_write(s, block.data(), block.size());
    const std::size_t end = dk_tell(s);
    EXPECT_EQ(end, 4 + 4 * block.size());
    dk_seek(s, mark);
    dk_write(s, "abcd", 4);
    dk_seek(s, end);
    EXPECT_FALSE(file.commit());
  }
  EXPECT_EQ(dk_test::read_text(target), "old");
  EXPECT_EQ(files(), std::vector<std::string>{"kept.bin"});
  // A length filled in within what is still held is kept.
  {
    DK_StreamFile file(target.c_str());
    DK_Stream* s = file.stream();
    dk_write(s, block.data(), 10);
    const std::size_t mark = dk_tell(s);
    dk_write(s, "\0\0\0\0", 4);
    dk_write(s, block.data(), 100);
    dk_seek(s, mark);
    dk_write(s, "abcd", 4);
    dk_seek(s, mark + 104);
    dk_write(s, "!", 1);
    ASSERT_TRUE(file.commit());
  }
  const std::string written = dk_test::read_text(target);
  ASSERT_EQ(written.size(), 115u);
  EXPECT_EQ(written.substr(10, 4), "abcd");
  EXPECT_EQ(written.back(), '!');
  // The write limit counts what went to the file.
  {
    DK_StreamFile file(target.c_str());
    DK_Stream* s = file.stream();
    s->writeLimit = 2 * block.size() + 5;
    std::size_t put = 0;
    for (int i = 0; i < 4; ++i) put += dk_write(s, block.data(), block.size());
    EXPECT_EQ(put, s->writeLimit);
    EXPECT_EQ(dk_tell(s), s->writeLimit);
  }
  // No folder to write into.
  DK_StreamFile nowhere(path("none/x.bin").c_str());
  EXPECT_FALSE(nowhere.opened());
  EXPECT_FALSE(nowhere.commit());
}

// A save that fails keeps why, for the message that names it: no folder,
// a file where a folder should be.
TEST_F(StreamFile, AFailedSaveKeepsItsCause) {
  { std::ofstream(path("plain")) << "a file"; }
  DK_Stream text("abc");
  const struct {
    std::string target;
    int error;
  } cases[] = {{path("none/x.bin"), ENOENT}, {path("plain/x.bin"), ENOTDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    DK_streamClearSaveError();
    EXPECT_FALSE(DK_streamSave(text, c.target.c_str()));
    EXPECT_EQ(DK_streamSaveError(), c.error);
    DK_streamClearSaveError();
    DK_StreamFile file(c.target.c_str());
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(DK_streamSaveError(), c.error);
  }
  DK_streamClearSaveError();
  EXPECT_TRUE(DK_streamSave(text, path("fine.bin").c_str()));
  EXPECT_EQ(DK_streamSaveError(), 0);
}

// A link planted beside an element file, at the name its temporary file
// once had (NAME.tmpPID), is never written through; the saved file keeps
// the old one's mode; a link at the element's own name is replaced
// itself, never followed out of the database.
TEST_F(StreamFile, ASaveIsAReplacementAsEveryOutputIs) {
  { std::ofstream(path("outside")) << "keep"; }
  DK_Stream text("new");
  const struct {
    const char* how;
    bool streamed;
  } saves[] = {{"DK_streamSave", false}, {"DK_StreamFile", true}};
  for (const auto& save : saves) {
    SCOPED_TRACE(save.how);
    const std::string target = path("model.hrc");
    { std::ofstream(target) << "old"; }
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    dk_test::fs::create_symlink(path("outside"), target + ".tmp" + std::to_string(::getpid()));
    if (save.streamed) {
      DK_StreamFile file(target.c_str());
      ASSERT_TRUE(file.opened());
      dk_write(file.stream(), "new", 3);
      ASSERT_TRUE(file.commit());
    } else {
      ASSERT_TRUE(DK_streamSave(text, target.c_str()));
    }
    EXPECT_EQ(dk_test::read_text(target), "new");
    EXPECT_EQ(dk_test::read_text(path("outside")), "keep");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    dk_test::fs::remove(target + ".tmp" + std::to_string(::getpid()));
    EXPECT_EQ(files().size(), 2u) << "no temporary left";
    dk_test::fs::remove(target);
  }
  const std::string link = path("linked.hrc");
  dk_test::fs::create_symlink(path("outside"), link);
  ASSERT_TRUE(DK_streamSave(text, link.c_str()));
  EXPECT_FALSE(dk_test::fs::is_symlink(link));
  EXPECT_EQ(dk_test::read_text(path("outside")), "keep");
}

}  // namespace
