/* Looks like the 7-Zip library to its loader without being it: CreateObject makes no object,
   and the IInArchive vtable symbol (when VESK_SLOTS is defined) has VESK_SLOTS method slots
   after the two header words. 15 slots is the layout of builds whose IUnknown has a virtual
   destructor, which the program must refuse; 13 is the expected layout. */

int CreateObject(const void* classId, const void* interfaceId, void** object)
{
    (void)classId;
    (void)interfaceId;
    *object = 0;
    return (int)0x80004005u;
}

#ifdef VESK_SLOTS
void* _ZTV10IInArchive[2 + VESK_SLOTS] = {0};
#endif
