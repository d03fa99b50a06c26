// Storages of an opened MTP device: the root of its first storage and the
// objects below it. Only a real device exercises these paths.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "devices/Libmtp.h"
#include "platform/AsciiText.h"

namespace {

// The object id of the storage's root. Attributes and SetAttributes treat it apart, since it has
// no object properties.
constexpr std::uint32_t kRoot = LIBMTP_FILES_AND_FOLDERS_ROOT;

struct FileListDeleter {
  void operator()(LIBMTP_file_t* file) const {
    // `next` is read before each node is destroyed, so the whole chain from the head is freed.
    while (file) {
      LIBMTP_file_t* next = file->next;
      LIBMTP_destroy_file_t(file);
      file = next;
    }
  }
};
using FileList = std::unique_ptr<LIBMTP_file_t, FileListDeleter>;

LIBMTP_filetype_t FileTypeOf(const std::string& name) {
  static constexpr std::pair<std::string_view, LIBMTP_filetype_t> kTypes[] = {
      {"mp3", LIBMTP_FILETYPE_MP3},  {"wma", LIBMTP_FILETYPE_WMA},   {"wav", LIBMTP_FILETYPE_WAV},
      {"ogg", LIBMTP_FILETYPE_OGG},  {"flac", LIBMTP_FILETYPE_FLAC}, {"aac", LIBMTP_FILETYPE_AAC},
      {"m4a", LIBMTP_FILETYPE_M4A},  {"mp4", LIBMTP_FILETYPE_MP4},   {"wmv", LIBMTP_FILETYPE_WMV},
      {"avi", LIBMTP_FILETYPE_AVI},  {"mpg", LIBMTP_FILETYPE_MPEG},  {"mpeg", LIBMTP_FILETYPE_MPEG},
      {"asf", LIBMTP_FILETYPE_ASF},  {"jpg", LIBMTP_FILETYPE_JPEG},  {"jpeg", LIBMTP_FILETYPE_JPEG},
      {"png", LIBMTP_FILETYPE_PNG},  {"gif", LIBMTP_FILETYPE_GIF},   {"bmp", LIBMTP_FILETYPE_BMP},
      {"tif", LIBMTP_FILETYPE_TIFF}, {"tiff", LIBMTP_FILETYPE_TIFF}, {"txt", LIBMTP_FILETYPE_TEXT},
      {"htm", LIBMTP_FILETYPE_HTML}, {"html", LIBMTP_FILETYPE_HTML}, {"xml", LIBMTP_FILETYPE_XML},
  };
  // The extension after the last dot is lowercased: "Song.MP3" gives MP3 and "a.tar.gz" gives
  // "gz". No dot, or a trailing dot, gives unknown.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return LIBMTP_FILETYPE_UNKNOWN;
  const std::string ext = Lower(name.substr(dot + 1));
  for (const auto& [suffix, type] : kTypes)
    if (ext == suffix) return type;
  return LIBMTP_FILETYPE_UNKNOWN;
}

// The storage of that id, read afresh (sizes change).
LIBMTP_devicestorage_t* FindStorage(LIBMTP_mtpdevice_t* device, std::uint32_t storageId) {
  // Returns null when the reload fails or no storage has that id.
  if (LIBMTP_Get_Storage(device, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0) return nullptr;
  for (auto* storage = device->storage; storage; storage = storage->next)
    if (storage->id == storageId) return storage;
  return nullptr;
}

SizeHalves Halves(std::uint64_t bytes) {
  // The low 32 bits come first: 0x100000005 bytes give {5, 1}.
  return {static_cast<std::uint32_t>(bytes & 0xFFFFFFFFu), static_cast<std::uint32_t>(bytes >> 32)};
}

class CLibmtpGlobals : public IMediaStorageGlobals {
 public:
  CLibmtpGlobals(std::shared_ptr<CMtpSession> session, std::uint32_t storageId)
      : session_(std::move(session)), storageId_(storageId) {}

  std::optional<SizeHalves> TotalSize() override {
    return session_->With([&](LIBMTP_mtpdevice_t* device) -> std::optional<SizeHalves> {
      auto* storage = FindStorage(device, storageId_);
      // A storage that has vanished gives nullopt instead of a size.
      return storage ? std::optional(Halves(storage->MaxCapacity)) : std::nullopt;
    });
  }
  std::optional<SizeHalves> TotalFree() override {
    return session_->With([&](LIBMTP_mtpdevice_t* device) -> std::optional<SizeHalves> {
      auto* storage = FindStorage(device, storageId_);
      return storage ? std::optional(Halves(storage->FreeSpaceInBytes)) : std::nullopt;
    });
  }
  // Formatting always waits for the device here, whatever the mode.
  HResult Initialize(std::uint32_t) override {
    // The mode argument is ignored. A storage that cannot be found, or a failed format, gives
    // E_FAIL.
    return session_->With([&](LIBMTP_mtpdevice_t* device) {
      auto* storage = FindStorage(device, storageId_);
      return storage && LIBMTP_Format_Storage(device, storage) == 0 ? mdm::S_OK : mdm::E_FAIL;
    });
  }

 private:
  std::shared_ptr<CMtpSession> session_;
  std::uint32_t storageId_;
};

class CLibmtpStorage : public IMediaStorage {
 public:
  CLibmtpStorage(std::shared_ptr<CMtpSession> session, std::uint32_t storageId, std::uint32_t objectId, bool folder)
      : session_(std::move(session)), storageId_(storageId), objectId_(objectId), folder_(folder) {}

  std::shared_ptr<IMediaStorageGlobals> Globals() override {
    // Every object, not only the root, reports the sizes of its whole storage.
    return std::make_shared<CLibmtpGlobals>(session_, storageId_);
  }

  // Matches direct children only, by exact case-sensitive name, and the first match wins. The id
  // and type are read before `list` frees the node.
  std::shared_ptr<IMediaStorage> ChildByName(const std::string& name) override {
    return session_->With([&](LIBMTP_mtpdevice_t* device) -> std::shared_ptr<IMediaStorage> {
      LIBMTP_file_t* child = nullptr;
      FileList list = Children(device, name, child);
      if (!child) return nullptr;
      return std::make_shared<CLibmtpStorage>(session_, storageId_, child->item_id,
                                              child->filetype == LIBMTP_FILETYPE_FOLDER);
    });
  }

  std::optional<std::uint32_t> Attributes() override {
    const std::uint32_t kind = folder_ ? kStorageAttrFolder : 0;
    // The root never calls the device and is never hidden.
    if (objectId_ == kRoot) return kind;
    return session_->With([&](LIBMTP_mtpdevice_t* device) -> std::optional<std::uint32_t> {
      // A failed read gives the default 0, which means not hidden.
      const bool hidden = LIBMTP_Get_u16_From_Object(device, objectId_, LIBMTP_PROPERTY_Hidden, 0) != 0;
      return kind | (hidden ? kStorageAttrHidden : 0);
    });
  }

  // The hidden mark is the object's "Hidden" property; other bits have no place on an MTP object.
  HResult SetAttributes(std::uint32_t attributes) override {
    // The root cannot be marked hidden.
    if (objectId_ == kRoot) return mdm::E_FAIL;
    return session_->With([&](LIBMTP_mtpdevice_t* device) {
      // Only the hidden bit counts: attributes with both the hidden and folder bits still write 1.
      const std::uint16_t hidden = (attributes & kStorageAttrHidden) ? 1 : 0;
      return LIBMTP_Set_Object_u16(device, objectId_, LIBMTP_PROPERTY_Hidden, hidden) == 0 ? mdm::S_OK : mdm::E_FAIL;
    });
  }

  std::shared_ptr<IMediaStorage> InsertFolder(const std::string& name) override {
    // Files cannot have children, and an empty name is refused without calling the device.
    if (!folder_ || name.empty()) return nullptr;
    return session_->With([&](LIBMTP_mtpdevice_t* device) -> std::shared_ptr<IMediaStorage> {
      std::string buffer = name;   // libmtp takes a writable name
      const std::uint32_t id = LIBMTP_Create_Folder(device, buffer.data(), objectId_, storageId_);
      // libmtp returns id 0 when the folder is not created.
      return id == 0 ? nullptr : std::make_shared<CLibmtpStorage>(session_, storageId_, id, true);
    });
  }

  HResult InsertFile(const std::string& sourcePath, const std::string& name, bool overwrite) override {
    // The file type comes from the name's extension alone.
    return Send(sourcePath, name, FileTypeOf(name), overwrite);
  }

  HResult InsertObject(const std::string& sourcePath, const std::string& name, const MediaMetadata& metadata) override {
    const auto format = metadata.find(kMetaFormatCode);
    // The firmware type applies only when the format code entry equals kFormatCodeFirmware.
    // Objects never overwrite.
    const bool firmware = format != metadata.end() && format->second == kFormatCodeFirmware;
    return Send(sourcePath, name, firmware ? LIBMTP_FILETYPE_FIRMWARE : FileTypeOf(name), false);
  }

 private:
  // The listing of this folder, with `found` set to the child of that name.
  FileList Children(LIBMTP_mtpdevice_t* device, const std::string& name, LIBMTP_file_t*& found) const {
    // `found` is left untouched when no child matches, so callers set it to null first. It points
    // into the returned list and is only valid while that list lives.
    FileList list(LIBMTP_Get_Files_And_Folders(device, storageId_, objectId_));
    for (auto* file = list.get(); file; file = file->next)
      if (file->filename && name == file->filename) {
        found = file;
        break;
      }
    return list;
  }

  HResult Send(const std::string& sourcePath, const std::string& name, LIBMTP_filetype_t type, bool overwrite) {
    struct stat info {};
    // The checks run before the device is touched: the target must be a folder, the name must not
    // be empty, and the source must be a regular file.
    if (!folder_ || name.empty() || stat(sourcePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      return mdm::E_FAIL;
    return session_->With([&](LIBMTP_mtpdevice_t* device) {
      // MTP has no overwrite: the old object goes first.
      LIBMTP_file_t* existing = nullptr;
      FileList list = Children(device, name, existing);
      // A same-named object fails the send without overwrite or when it is a folder. Because the
      // old object is deleted before sending, a failed send leaves neither object.
      if (existing && (!overwrite || existing->filetype == LIBMTP_FILETYPE_FOLDER ||
                       LIBMTP_Delete_Object(device, existing->item_id) != 0))
        return mdm::E_FAIL;
      // The new file descriptor is held by a FileList, so it is destroyed on every return.
      FileList file(LIBMTP_new_file_t());
      if (!file) return mdm::E_FAIL;
      file->filename = strdup(name.c_str());
      // The size is taken from the earlier stat, so the source must not change before the send.
      file->filesize = static_cast<std::uint64_t>(info.st_size);
      file->filetype = type;
      file->parent_id = objectId_;
      file->storage_id = storageId_;
      return LIBMTP_Send_File_From_File(device, sourcePath.c_str(), file.get(), nullptr, nullptr) == 0 ? mdm::S_OK
                                                                                                     : mdm::E_FAIL;
    });
  }

  std::shared_ptr<CMtpSession> session_;
  std::uint32_t storageId_;
  std::uint32_t objectId_;
  bool folder_;
};

}  // namespace

std::shared_ptr<IMediaStorage> OpenLibmtpRoot(std::shared_ptr<CMtpSession> session, std::uint32_t storageId) {
  // The root is always a folder, so it accepts new files and folders.
  return std::make_shared<CLibmtpStorage>(std::move(session), storageId, kRoot, true);
}
