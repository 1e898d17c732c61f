export function NotFoundPage() {
  return (
    <div class="qv-not-found">
      <h1>404</h1>
      <h2>This page could not be found.</h2>
    </div>
  );
}
