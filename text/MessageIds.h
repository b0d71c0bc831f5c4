#pragma once

// Message ids of the lines and questions the engine produces.

namespace vesk {

enum EngineMessage : int
{
    kMsgWorkFolderFailed = 17,
    kMsgAskDelete = 18,
    kMsgDeleted = 19,
    kMsgAskDeleteEmptyFolders = 21,
    kMsgAskContinueExtract = 22,
    kMsgExtractFailed = 23,
    kMsgReadFailed = 24,
    kMsgCannotOpenArchive = 25,
    kMsgMemberInArchive = 27,
    kMsgIdentical = 28,
    kMsgArchiveMembersInSource = 29,
    kMsgStarted = 30,
    kMsgSourceFolders = 31,
    kMsgDestFolders = 32,
    kMsgStartingSearch = 33,
    kMsgFoundSource = 34,
    kMsgFoundDest = 35,
    kMsgStopped = 36,
    kMsgFinished = 37,
    kMsgElapsedTime = 38,
    kMsgClosingLine = 39
};

} // namespace vesk
