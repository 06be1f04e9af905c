// The output channel through which every byte of a job passes on its way to
// the spooler (a 2,048-byte buffer, a mode that selects the sink).
#pragma once

namespace render {

// One per job (GlobalAlloc), made when the document is prepared and freed
// by the job's release (ReleaseJobOutput). Its fields come with the channel.
struct PclXlOutputChannel;

}  // namespace render
