import { AfterDelay, Spinner } from './Loading';

/** What shows while the program starts: nothing at first, a spinner if it takes a while. */
export function StartupWait() {
  return (
    <AfterDelay delayMs={400}>
      <Spinner text="Starting…" />
    </AfterDelay>
  );
}
