/*
 * Carries text-mode reading or writing over the raw calls of a system's file. Each object gets
 * either a reader or a writer, and calls for the other direction fail. Blocks pass through
 * ReadBlock and WriteBlock, which ask the fault seam before touching the handle. Construction
 * links the object into a global list, and Close takes it out again.
 */
#include "buffered_file.h"

#include "fault.h"

namespace dos {
namespace {

constexpr size_t kReadBlock = 1 << 16;
constexpr size_t kWriteBlock = 1 << 20;

BufferedFile* openFiles = nullptr;  // every File not yet closed, for CloseAll

}  // namespace

BufferedFile::BufferedFile(bool writing) {
  if (writing)
    writer_.emplace(static_cast<ByteSink&>(*this), kWriteBlock);
  else
    reader_.emplace(static_cast<ByteSource&>(*this), kReadBlock);
  next_ = openFiles;
  if (next_) next_->prev_ = this;
  openFiles = this;
}

long BufferedFile::ReadLine(char* buffer, int bound) {
  if (!reader_ || !IsOpen()) {
    if (bound > 0) buffer[0] = '\0';
    return -1;
  }
  return reader_->ReadLine(buffer, bound);
}

bool BufferedFile::ReadRest(std::vector<uint8_t>& out) {
  if (!reader_ || !IsOpen()) return false;
  // What is left of the file sizes the vector once.
  return reader_->ReadRest(out, BytesLeft());
}

bool BufferedFile::Write(const uint8_t* data, size_t n) {
  if (!writer_ || writeFailed_ || !IsOpen()) return false;
  // An empty write still reports an earlier failure.
  if (n == 0) return !writer_->failed();
  return writer_->Write(data, n);
}

bool BufferedFile::WriteLine(const uint8_t* data, size_t n) {
  if (!writer_ || writeFailed_ || !IsOpen()) return false;
  return writer_->WriteLine(data, n);
}

bool BufferedFile::Flush() {
  // A file open for reading has nothing to flush, so this succeeds as long as it is open.
  if (!writer_ || !IsOpen()) return IsOpen();
  if (InjectFault(FaultOp::Flush)) writeFailed_ = true;
  return !writeFailed_ && writer_->Flush();
}

bool BufferedFile::Sync() {
  const bool faulted = InjectFault(FaultOp::Sync);
  if (!IsOpen()) return false;
  if (!Flush()) return false;
  // Even with an injected fault, the pending output has been flushed by now; only the raw sync is
  // left out.
  return !faulted && SyncRaw();
}

bool BufferedFile::Close() {
  if (!IsOpen()) return closed_;
  const bool faulted = InjectFault(FaultOp::Close);
  // A failed flush does not stop CloseRaw, so the handle is released either way.
  bool ok = !writer_ || Flush();
  if (!CloseRaw()) ok = false;
  closed_ = ok && !faulted;
  // Unlinked even when the close failed: CloseAll takes the head of the list each time and would
  // otherwise meet the same file again.
  if (prev_)
    prev_->next_ = next_;
  else
    openFiles = next_;
  if (next_) next_->prev_ = prev_;
  prev_ = next_ = nullptr;
  return closed_;
}

long BufferedFile::ReadBlock(uint8_t* data, size_t n) {
  if (InjectFault(FaultOp::Read) || !IsOpen()) return -1;
  return ReadRaw(data, n);
}

bool BufferedFile::WriteBlock(const uint8_t* data, size_t n) {
  if (InjectFault(FaultOp::Write) || !IsOpen()) return false;
  return WriteRaw(data, n);
}

void CloseAll() {
  while (BufferedFile* f = openFiles) f->Close();
}

}  // namespace dos
