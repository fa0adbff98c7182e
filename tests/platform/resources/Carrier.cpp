// An executable that only carries resources, for reading them by path.
int
main()
{
	return 0;
}
