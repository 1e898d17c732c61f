import { Building, Globe, Mail, MapPin, Phone, type LucideIcon } from 'lucide-preact';
import type { ComponentChildren } from 'preact';
import { Link } from './router';
import { telUrl } from './Footer';

const maker = __QV_BUILD_CONFIG__;

function DetailRow({ Icon, label, children }: { Icon: LucideIcon; label: string; children: ComponentChildren }) {
  return (
    <div class="qv-details__row">
      <Icon size={18} aria-hidden="true" />
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

/** The maker's details; a static page without the application header and footer. */
export function ContactPage() {
  return (
    <div class="qv-contact">
      <nav class="qv-contact__bar">
        <Link href="/">← Back</Link>
        <span class="qv-contact__sep" aria-hidden="true">|</span>
        <h1>Contact Us</h1>
      </nav>
      <main class="qv-contact__body qv-fade-in">
        <section class="qv-card qv-maker">
          <div class="qv-maker__monogram" aria-hidden="true">{maker.maker_monogram}</div>
          <p class="qv-maker__caption">Developed &amp; Supported by</p>
          <h2>{maker.maker_name}</h2>
          <p class="qv-maker__description">{maker.maker_description}</p>
        </section>
        <section class="qv-card qv-details">
          <h2>Contact Details</h2>
          <dl>
            <DetailRow Icon={Building} label="Company">{maker.maker_name}</DetailRow>
            <DetailRow Icon={Phone} label="Helpline">
              <a href={telUrl(maker.helpline)}>{maker.helpline}</a>
            </DetailRow>
            <DetailRow Icon={Mail} label="Email">
              <a href={`mailto:${maker.email}`}>{maker.email}</a>
            </DetailRow>
            <DetailRow Icon={MapPin} label="Address">{maker.address}</DetailRow>
            <DetailRow Icon={Globe} label="Website">
              <a href={maker.website} target="_blank" rel="noopener noreferrer">{maker.website}</a>
            </DetailRow>
          </dl>
        </section>
      </main>
    </div>
  );
}
