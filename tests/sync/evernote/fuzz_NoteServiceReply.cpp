// The generated reader of the note service's answers under fuzzing: any bytes read as the answer
// to a sync chunk request end in the chunk or in Thrift's errors, within the protocol's limits.
#include "sync/evernote/Evernote.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace apache::thrift;
    auto buffer = std::make_shared<transport::TMemoryBuffer>(
        const_cast<uint8_t *>(data), uint32_t(size), transport::TMemoryBuffer::COPY);
    auto reader = std::make_shared<protocol::TBinaryProtocol>(
        buffer, NoteServiceTransport::kStringLimit, NoteServiceTransport::kContainerLimit, true, true);
    edam::NoteStoreClient client(reader);
    try {
        edam::SyncChunk chunk;
        client.recv_getFilteredSyncChunk(chunk);
    } catch (const std::exception &) {
    }
    return 0;
}
