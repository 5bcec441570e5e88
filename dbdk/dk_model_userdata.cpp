// User data in binary model nodes: field 22 (four-letter tags) and the
// custom chunks of field -228 (names of any length).
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_settings.h"

namespace {

std::size_t ud_name_length(const DK_UserData* e) { return e->name ? std::strlen(e->name) : 0; }
bool ud_underscored(const DK_UserData* e) { return e->name && e->name[0] == '_'; }
int ud_size_of(const DK_UserData* e) { return e->data && e->size > 0 ? e->size : 0; }

// Field 22 holds the plain names and, below index 6, "_" names of up to
// four letters after the "_".
bool ud_in_field22(const DK_UserData* e, int index) {
  if (!ud_underscored(e)) return true;
  return index < 6 && ud_name_length(e) <= 5;
}

// The custom chunks hold the other "_" names.
bool ud_in_custom(const DK_UserData* e, int index) {
  if (!ud_underscored(e)) return false;
  return index >= 6 || ud_name_length(e) >= 6;
}

// The end of a node's user-data list, found once per field.
DK_UserData** ud_tail(DK_Model* model) {
  if (!model) return nullptr;
  DK_UserData** tail = &model->userData;
  while (*tail) tail = &(*tail)->next;
  return tail;
}

void ud_append(DK_UserData**& tail, DK_UserData* entry) {
  if (!tail) {
    DK_userDataDispose(&entry);
    return;
  }
  *tail = entry;
  tail = &entry->next;
}

// A block of size bytes of the stream, null for none; false when the
// stream can't hold it (the stream is then ended).
bool ud_read_data(DK_Stream* s, std::int32_t size, unsigned char** data) {
  *data = nullptr;
  if (size <= 0) return true;
  if (!dk_fits(s, size, 1)) {
    s->hitEnd = true;
    return false;
  }
  *data = static_cast<unsigned char*>(dk_malloc(static_cast<std::size_t>(size)));
  if (!*data) {
    dk_skip(s, static_cast<std::size_t>(size));
    return true;
  }
  dk_read(s, *data, static_cast<std::size_t>(size));
  return true;
}

}  // namespace

int DK_userDataWriteBinary(DK_Stream* s, const DK_UserData* list) {
  const int index = DK_versionIndex();
  int n = 0;
  for (const DK_UserData* e = list; e; e = e->next)
    if (ud_in_field22(e, index)) ++n;
  if (n > 32767) n = 32767;
  dk_writeI16(s, static_cast<std::int16_t>(n));
  int i = 0;
  for (const DK_UserData* e = list; e && i < n; e = e->next) {
    if (!ud_in_field22(e, index)) continue;
    ++i;
    char tag[4] = {0, 0, 0, 0};
    const char* name = e->name ? e->name + (ud_underscored(e) ? 1 : 0) : "";
    std::strncpy(tag, name, 4);
    dk_write(s, tag, 4);
    const int size = ud_size_of(e);
    dk_writeI32(s, size);
    if (size) dk_write(s, e->data, static_cast<std::size_t>(size));
  }
  return 1;
}

int DK_userDataReadBinary(DK_Stream* s, DK_Model* model) {
  std::int16_t n = 0;
  if (!dk_readI16(s, &n)) return 0;
  DK_UserData** tail = ud_tail(model);
  for (int i = 0; i < n && !dk_ended(s); ++i) {
    char tag[5] = {0, 0, 0, 0, 0};
    if (dk_read(s, tag, 4) != 4) break;
    std::int32_t size = 0;
    if (!dk_readI32(s, &size)) break;
    unsigned char* data = nullptr;
    if (!ud_read_data(s, size, &data)) break;
    DK_UserData* e = DK_userDataAllocate();
    if (!e) {
      std::free(data);
      continue;
    }
    e->flag = 1;
    const bool plain = std::strcmp(tag, "CUSA") == 0 || std::strcmp(tag, "CUSB") == 0 ||
                       std::strcmp(tag, "CUSC") == 0 || std::strcmp(tag, "CUSD") == 0;
    if (SI_versionInput < 3.5001f && !plain) {
      char named[6] = {'_', 0, 0, 0, 0, 0};
      std::memcpy(named + 1, tag, 4);
      e->name = dk_strdup(named);
    } else {
      e->name = dk_strdup(tag);
    }
    e->size = data ? size : 0;
    e->data = data;
    ud_append(tail, e);
  }
  return 1;
}

int DK_customChunksWriteBinary(DK_Stream* s, const DK_UserData* list) {
  const int index = DK_versionIndex();
  long long length = 4;
  std::int32_t n = 0;
  for (const DK_UserData* e = list; e; e = e->next)
    if (ud_in_custom(e, index)) length += static_cast<long long>(ud_name_length(e)) + ud_size_of(e) + 10, ++n;
  dk_writeI32(s, static_cast<std::int32_t>(length));
  dk_writeI32(s, n);
  for (const DK_UserData* e = list; e; e = e->next) {
    if (!ud_in_custom(e, index)) continue;
    const std::size_t len = ud_name_length(e);
    dk_writeI32(s, static_cast<std::int32_t>(len));
    dk_write(s, e->name, len);
    dk_writeI16(s, e->flag);
    const int size = ud_size_of(e);
    dk_writeI32(s, size);
    if (size) dk_write(s, e->data, static_cast<std::size_t>(size));
  }
  return 1;
}

int DK_customChunksReadBinary(DK_Stream* s, DK_Model* model) {
  std::int32_t length = 0;
  if (!dk_readI32(s, &length)) return 0;
  // The chunk must be in the file (one the file ends inside is cut short);
  // its entries must stay inside it.
  if (length < 4 || !dk_fits(s, length, 1)) {
    if (length >= 4) s->hitEnd = true;
    dk_fail(s);
    return 0;
  }
  const std::size_t end = dk_tell(s) + static_cast<std::size_t>(length);
  std::int32_t n = 0;
  dk_readI32(s, &n);
  DK_UserData** tail = ud_tail(model);
  for (long long i = 0; i < n && !dk_ended(s); ++i) {
    // What is left of the chunk (nothing once a read went past its end).
    auto room = [&] { return dk_tell(s) <= end ? end - dk_tell(s) : 0; };
    std::int32_t len = 0;
    if (!dk_readI32(s, &len) || len < 0 || static_cast<std::size_t>(len) + 6 > room()) break;
    char* name = static_cast<char*>(dk_malloc(static_cast<std::size_t>(len) + 1));
    if (!name) break;
    dk_read(s, name, static_cast<std::size_t>(len));
    name[len] = 0;
    std::int16_t flag = 0;
    std::int32_t size = 0;
    dk_readI16(s, &flag);
    dk_readI32(s, &size);
    unsigned char* data = nullptr;
    if (size < 0 || static_cast<std::size_t>(size) > room() || !ud_read_data(s, size, &data)) {
      std::free(name);
      break;
    }
    DK_UserData* e = DK_userDataAllocate();
    if (!e) {
      std::free(name);
      std::free(data);
      break;
    }
    e->name = name;
    e->flag = flag;
    e->size = data ? size : 0;
    e->data = data;
    ud_append(tail, e);
  }
  // Entries that stopped short leave the rest of the chunk behind.
  if (!dk_ended(s)) dk_seek(s, end);
  return 1;
}
