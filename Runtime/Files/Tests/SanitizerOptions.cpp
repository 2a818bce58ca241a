// Under the address sanitizer in a 32-bit address space (qemu-i386 here), the default 256 MiB
// quarantine beside the archive tests' large blocks (encoders, decoded blocks, 4 MiB heap pools that
// are released and made again) runs the address space out; a smaller quarantine still catches uses
// after free of recent blocks. Options given in ASAN_OPTIONS still win.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=8";
}
#endif
